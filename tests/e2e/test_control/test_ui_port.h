#pragma once

#include "core/desktop/ui_port.h"

namespace tavrimex {

// The screens as the test build has them: none to ask or show on (not mounted), so
// commands go ahead unasked as in a headless app; showing the window goes to the real port.
// Waiting pairing requests are followed in the server state (see TestControl).
class TestUiPort final : public UiPort {
public:
    explicit TestUiPort(UiPort* inner) : m_inner(inner) {}

    void showAppWindow() override;
    void bringWindowForward() override;
    bool isMounted() const override { return false; }
    QCoro::Task<bool> confirm(ConfirmRequest) override { co_return false; }
    void showNotice(UiNotice) override {}

private:
    UiPort* m_inner;
};

} // namespace tavrimex
