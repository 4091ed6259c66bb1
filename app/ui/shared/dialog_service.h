#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tavrimex {

// The questions the screens put to the user, each awaited until its view closes. Every caller
// goes on only on an explicit answer: a dismissed view (Escape, a press outside it, the strips
// beside a sheet) gives none, and so does a window that is not there to ask on.
class DialogService {
public:
    virtual ~DialogService() = default;
    // ConfirmDialog: true (OK), false (Cancel), none (dismissed).
    virtual QCoro::Task<std::optional<bool>> confirmDialog(QString title, QString message) = 0;
    // ConfirmSheet: true from its button, false when dismissed. An empty title and no message
    // leave only the button.
    virtual QCoro::Task<bool> confirmSheet(QString title, std::optional<QString> message, QString buttonText,
                                           bool destructive) = 0;
    // TextInputDialog: the field's text trimmed (OK or Enter), none (Cancel or dismissed).
    // With `numeric` the field keeps only the digits 0-9 of whatever is typed or pasted.
    virtual QCoro::Task<std::optional<QString>> textInput(QString title, QString initial, bool numeric) = 0;
};

} // namespace tavrimex
