#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tavrimex {

// What the history flows need of the dialog and toast services, as plain functions so the
// view model does not depend on how the screens implement them (tests script them).
// A confirm dialog answers true, false, or nothing when it was dismissed.
using ConfirmDialogFn = std::function<QCoro::Task<std::optional<bool>>(QString title, QString message)>;
using InfoToastFn = std::function<void(QString text)>;

} // namespace tavrimex
