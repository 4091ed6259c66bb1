#pragma once

#include "core/desktop/ui_port.h"

#include <QPointer>

#include <functional>

namespace tavrimex {

class DialogService;
class Navigator;
class ToastService;
class Translations;
class WindowPort;

// The one UI port over the screens' services. It exists before the window (the network side
// is built with it right after the provider container): until the services are attached it
// is not mounted, so a confirmation answers false at once and a notice goes nowhere. Texts are
// translated when shown, in the language of that moment.
class QuickUiPort final : public UiPort {
public:
    using TextsSource = std::function<const Translations&()>;

    QuickUiPort(WindowPort& window, std::function<void()> showAppWindow, TextsSource texts);

    // The window's services, once it is up; they must outlive this port or be detached
    // (detach before they go).
    void attach(const Navigator* navigator, DialogService* dialogs, ToastService* toasts);
    void detach() { attach(nullptr, nullptr, nullptr); }

    void showAppWindow() override;
    void bringWindowForward() override;
    bool isMounted() const override;
    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    void showNotice(UiNotice notice) override;

private:
    WindowPort& m_window;
    std::function<void()> m_show;
    TextsSource m_texts;
    const Navigator* m_navigator = nullptr;
    DialogService* m_dialogs = nullptr;
    ToastService* m_toasts = nullptr;
};

} // namespace tavrimex
