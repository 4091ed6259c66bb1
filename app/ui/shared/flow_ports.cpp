#include "ui/shared/flow_ports.h"

#include <QCoroTimer>

namespace tavrimex {

namespace {
QCoro::Task<> sleepFor(std::chrono::milliseconds wait) {
    co_await QCoro::sleepFor(wait);
}
} // namespace

DelayFn realDelay() {
    return [](std::chrono::milliseconds wait) { return sleepFor(wait); };
}

void initTrayIgnoringFailure(const std::function<void()>& initTray) {
    if (!initTray) {
        return;
    }
    try {
        initTray();
    } catch (...) {
        // The language changed either way; an old tray menu is the lesser harm.
    }
}

} // namespace tavrimex
