#pragma once

#include "network/commands/command_ports.h"

#include <functional>

namespace tavrimex {

class DialogService;
class Navigator;
class ToastService;
class Translations;

// The outgoing commands' view of the screens, over the UI services: the pairing confirmation
// is a ConfirmSheet, a command toast is a toast with its catalogue text in the current
// language. Unmounted (no window), the sheet is not asked and toasts are dropped.
class CommandUiAdapter final : public CommandUi {
public:
    using TextsSource = std::function<const Translations&()>;

    CommandUiAdapter(const Navigator& navigator, DialogService& dialogs, ToastService& toasts,
                     TextsSource texts);

    bool isMounted() const override;
    QCoro::Task<bool> confirmPairing(QString deviceAlias) override;
    void showToast(CommandToast toast) override;

    // The text a command toast shows: its key's text with {device} and {code} filled, or
    // the detail as it stands when there is no key.
    static QString toastText(const Translations& texts, const CommandToast& toast);

private:
    const Navigator& m_navigator;
    DialogService& m_dialogs;
    ToastService& m_toasts;
    TextsSource m_texts;
};

} // namespace tavrimex
