/*
 * Passes confirmations and notices on to the window's dialog and toast services, translating their
 * texts on the way. attach() lends it three raw pointers, and isMounted() guards confirm() and
 * showNotice(), so neither uses them while one is null. Raising the window takes another path,
 * through the callback given at construction, and works without attach().
 */
#include "ui/shared/quick_ui_port.h"

#include "core/desktop/window_port.h"
#include "translations.h"
#include "ui/shared/dialog_service.h"
#include "ui/shared/navigator.h"
#include "ui/shared/toast_service.h"

namespace tavrimex {

QuickUiPort::QuickUiPort(WindowPort& window, std::function<void()> showAppWindow, TextsSource texts)
    : m_window(window), m_show(std::move(showAppWindow)), m_texts(std::move(texts)) {}

void QuickUiPort::attach(const Navigator* navigator, DialogService* dialogs, ToastService* toasts) {
    m_navigator = navigator;
    m_dialogs = dialogs;
    m_toasts = toasts;
}

void QuickUiPort::showAppWindow() {
    if (m_show) {
        m_show();
    }
}

void QuickUiPort::bringWindowForward() {
    // A visible window that is minimized or lacks focus still goes through the callback.
    if (m_window.isVisible() && !m_window.isMinimized() && m_window.hasFocus()) {
        return;
    }
    showAppWindow();
}

bool QuickUiPort::isMounted() const {
    return m_navigator && m_dialogs && m_toasts && m_navigator->isMounted();
}

QCoro::Task<bool> QuickUiPort::confirm(ConfirmRequest request) {
    if (!isMounted()) {
        co_return false;
    }
    const Translations& texts = m_texts();
    const QString title = request.title.key.isEmpty() && request.title.args.isEmpty()
                              ? QString()
                              : translateUiText(texts, request.title);
    // An absent message stays nullopt instead of becoming an empty string, so the sheet can tell
    // the two apart.
    std::optional<QString> message;
    if (!request.message.key.isEmpty() || !request.message.args.isEmpty()) {
        message = translateUiText(texts, request.message);
    }
    const QString button = texts.text(request.confirmLabel);
    // The texts are made before this suspends, so an open sheet keeps the language it was asked
    // in.
    co_return co_await m_dialogs->confirmSheet(title, message, button, request.destructive);
}

void QuickUiPort::showNotice(UiNotice notice) {
    if (!isMounted()) {
        return;
    }
    m_toasts->showToast(notice.error ? ToastKind::error : ToastKind::info,
                        translateUiText(m_texts(), notice.text()));
}

} // namespace tavrimex
