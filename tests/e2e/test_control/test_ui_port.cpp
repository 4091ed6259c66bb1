#include "test_ui_port.h"

#include "test_control_output.h"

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

QCoro::Task<> TestUiPort::showPairingRequest(FavoriteDevice candidate) {
    // The page "opens" and stays until the driver answers; the request itself waits on its
    // decision, as it does behind a real page.
    Json payload = Json::object();
    payload["alias"] = candidate.alias.toStdString();
    payload["fingerprint"] = candidate.fingerprint.toStdString();
    payload["ip"] = candidate.ip.toStdString();
    payload["port"] = candidate.port;
    test_control::reportEvent(QStringLiteral("pairing-request"), payload);
    co_return;
}

} // namespace tavrimex
