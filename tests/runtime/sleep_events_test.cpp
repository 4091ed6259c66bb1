// The Linux system-event source: the host's end-session event, posted to any object of the app's
// thread (the host posts it to its top-level window), arrives as "terminate_app" and is remembered.
#include "async_test.h"
#include "platform/sleep_events.h"

#include "tavrimex/engine_api.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

TEST(LinuxSleepEventsTest, TheHostsEndSessionEventIsATerminateEvenUnheard) {
    const std::unique_ptr<SleepEventSource> source = createPlatformSleepEvents();
    QStringList heard;
    QObject::connect(source.get(), &SleepEventSource::eventReceived,
                     [&](const QString& name) { heard << name; });
    QObject hostWindow;

    QCoreApplication::postEvent(&hostWindow, new QEvent(QEvent::User)); // some other event
    test::runLoopFor(20ms);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_FALSE(source->terminateRequested());

    QCoreApplication::postEvent(&hostWindow,
                                new QEvent(static_cast<QEvent::Type>(TVX_LINUX_END_SESSION_EVENT)));
    ASSERT_TRUE(test::runLoopUntil([&] { return !heard.isEmpty(); }, 2s));
    EXPECT_EQ(heard, QStringList{QStringLiteral("terminate_app")});
    EXPECT_TRUE(source->terminateRequested()) << "kept for a listener that comes later";
}

} // namespace
