#pragma once

#include "network/server/server_environment.h"

#include <functional>

namespace tavrimex {

class Navigator;
class WindowPort;

// The server's view of the window: showing and raising it through the runtime, and whether
// the navigator is there to open the pairing request page on.
class UiPortAdapter final : public UiPort {
public:
    UiPortAdapter(const Navigator& navigator, WindowPort& window, std::function<void()> showAppWindow);

    void showAppWindow() override;
    void bringWindowForward() override;
    bool hasNavigator() const override;
    // The pairing request page is not part of the window yet: it completes at once, and
    // the request waits for its decision (none counts as declined).
    QCoro::Task<> showPairingRequest(FavoriteDevice candidate) override;

private:
    const Navigator& m_navigator;
    WindowPort& m_window;
    std::function<void()> m_show;
};

} // namespace tavrimex
