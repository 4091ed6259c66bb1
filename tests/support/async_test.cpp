/*
 * Drives the Qt event loop from blocking test code, in slices that wait at most about 10 ms, so
 * that the condition and the clock are rechecked even when no event arrives.
 */
#include "async_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tavrimex::test {

bool runLoopUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!predicate()) {
        if (elapsed.elapsed() >= limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        // processEvents leaves deleteLater() requests pending, so they are delivered explicitly
        // here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void runLoopFor(std::chrono::milliseconds duration) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

} // namespace tavrimex::test
