#include "test_ui_port.h"

namespace tavrimex {

void TestUiPort::showAppWindow() {
    if (m_inner) {
        m_inner->showAppWindow();
    }
}

void TestUiPort::bringWindowForward() {
    if (m_inner) {
        m_inner->bringWindowForward();
    }
}

} // namespace tavrimex
