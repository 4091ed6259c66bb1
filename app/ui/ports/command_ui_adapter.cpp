/*
 * Turns what the outgoing commands need from the user into calls on the dialog and toast services.
 * The texts come through a callable that is asked again for each sheet or toast, so both follow
 * the language of that moment. Whether there is a window is read from the navigator.
 */
#include "ui/ports/command_ui_adapter.h"

#include "translations.h"
#include "ui/services/dialog_service.h"
#include "ui/services/navigator.h"
#include "ui/services/toast_service.h"

namespace tavrimex {

CommandUiAdapter::CommandUiAdapter(const Navigator& navigator, DialogService& dialogs, ToastService& toasts,
                                   TextsSource texts)
    : m_navigator(navigator), m_dialogs(dialogs), m_toasts(toasts), m_texts(std::move(texts)) {}

bool CommandUiAdapter::isMounted() const {
    return m_navigator.isMounted();
}

QCoro::Task<bool> CommandUiAdapter::confirmPairing(QString deviceAlias) {
    // All three strings are built before the wait, so the reference to the texts is not used once
    // the coroutine has suspended.
    const Translations& t = m_texts();
    const QString title = t.text(u"pairDevice.title", {{QStringLiteral("device"), deviceAlias}});
    const QString message = t.text(u"pairDevice.message");
    const QString button = t.text(u"pairDevice.confirm");
    co_return co_await m_dialogs.confirmSheet(title, message, button, false);
}

void CommandUiAdapter::showToast(CommandToast toast) {
    const QString text = toastText(m_texts(), toast);
    // Any kind other than error is shown as an info toast.
    m_toasts.showToast(toast.kind == CommandToast::Kind::error ? ToastKind::error : ToastKind::info, text);
}

QString CommandUiAdapter::toastText(const Translations& texts, const CommandToast& toast) {
    if (toast.key.isEmpty()) {
        return toast.detail;
    }
    QVariantMap args{{QStringLiteral("device"), toast.name}};
    // Without a status {code} gets no argument, so a key whose text uses it needs a toast that
    // carries one.
    if (toast.status) {
        args.insert(QStringLiteral("code"), *toast.status);
    }
    return texts.text(toast.key, args);
}

} // namespace tavrimex
