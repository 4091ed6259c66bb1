#pragma once

#include "core/async/lifetime_token.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tavrimex {

// What the flows need of the dialog and toast services, as plain functions so the
// view models do not depend on how the screens implement them (tests script them). A
// dialog closed without an answer yields none.
using ConfirmDialogFn = std::function<QCoro::Task<std::optional<bool>>(QString title, QString message)>;
using TextInputDialogFn =
    std::function<QCoro::Task<std::optional<QString>>(QString title, QString initial, bool numeric)>;
using SaveFileDialogFn = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;
using ToastFn = std::function<void(QString text)>;
// Waits; a port so tests decide when the time has passed.
using DelayFn = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
DelayFn realDelay();

// Set while the screen that started a flow still exists; checked after every await.
using Lifetime = LifetimeToken::Watch;
inline bool alive(const Lifetime& token) {
    return token.alive();
}

// Rebuilds the tray menu in the new language. The language changed either way, so a failure
// here is swallowed: an old tray menu is the lesser harm.
void initTrayIgnoringFailure(const std::function<void()>& initTray);

} // namespace tavrimex
