#include "test_ui_port.h"

#include "test_control_output.h"

namespace tavrimex {

void TestUiPort::showAppWindow() {
    if (m_inner) {
        m_inner->showAppWindow();
    }
    // What a second start, a tray click or a notice asked for, for the tests to see.
    test_control::reportEvent(QStringLiteral("window-shown"), Json::object());
}

void TestUiPort::bringWindowForward() {
    if (m_inner) {
        m_inner->bringWindowForward();
    }
}

} // namespace tavrimex
