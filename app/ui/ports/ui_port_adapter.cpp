/*
 * Lets the server raise the window and ask whether a navigator is mounted. Raising goes through
 * the same callback as showing, but is skipped when the window is already visible, not minimized
 * and focused.
 */
#include "ui/ports/ui_port_adapter.h"

#include "core/desktop/window_port.h"
#include "ui/services/navigator.h"

namespace tavrimex {

UiPortAdapter::UiPortAdapter(const Navigator& navigator, WindowPort& window,
                             std::function<void()> showAppWindow)
    : m_navigator(navigator), m_window(window), m_show(std::move(showAppWindow)) {}

void UiPortAdapter::showAppWindow() {
    // With no callback set, both showing and raising do nothing.
    if (m_show) {
        m_show();
    }
}

void UiPortAdapter::bringWindowForward() {
    if (m_window.isVisible() && !m_window.isMinimized() && m_window.hasFocus()) {
        return;
    }
    showAppWindow();
}

bool UiPortAdapter::hasNavigator() const {
    return m_navigator.isMounted();
}

QCoro::Task<> UiPortAdapter::showPairingRequest(FavoriteDevice) {
    co_return;
}

} // namespace tavrimex
