#pragma once

#include "network/server/server_environment.h"

namespace tavrimex {

// The window as the test build shows it: it has a navigator, so an incoming pairing request
// waits for an answer, and the request is reported as a "pairing-request" event line for the
// driver to answer with "pair-answer yes|no". Showing the window goes to the real port.
class TestUiPort final : public UiPort {
public:
    explicit TestUiPort(UiPort* inner) : m_inner(inner) {}

    void showAppWindow() override;
    void bringWindowForward() override;
    bool hasNavigator() const override { return true; }
    QCoro::Task<> showPairingRequest(FavoriteDevice candidate) override;

private:
    UiPort* m_inner;
};

} // namespace tavrimex
