/*
 * Checks how a keep-awake state and a clock reading become the banner's active flag, progress and
 * countdown text. A table calls keepAwakeBannerState directly, while the other tests drive
 * KeepAwakeBannerViewModel by putting states into a PowerSources it shares. The banner reads time
 * through a callback onto a local `now`, so a test moves `now` first and then calls onTick by
 * hand.
 */
#include "network/power/keep_awake_notifier.h"
#include "translations.h"
#include "ui/power/keep_awake_banner_view_model.h"
#include "ui/shared/power_sources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

// A fixed UTC instant keeps the expected values independent of the machine's clock and time zone.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

KeepAwakeState running(std::optional<QDateTime> startedAt, std::optional<QDateTime> endsAt) {
    KeepAwakeState s;
    s.startedAt = std::move(startedAt);
    s.endsAt = std::move(endsAt);
    return s;
}

} // namespace

TEST(KeepAwakeBannerTest, StateTable) {
    struct Case {
        const char* name;
        KeepAwakeState state;
        qint64 elapsed;
        KeepAwakeBannerState expected;
    };
    KeepAwakeState failedCancel = running(kStart, kStart.addSecs(60));
    failedCancel.cancelFailure = QStringLiteral("host refused");
    // Text comes from end minus now, progress from that remainder over end minus start: 60 s into
    // 120 s leaves 60/120, so 0.5 and "01:00". A start at 200 s with an end at 100 s gives a total
    // of -100, so there is no fraction, yet the 100 s left still show.
    const std::vector<Case> cases = {
        {"idle", KeepAwakeState{}, 0, {false, std::nullopt, {}}},
        {"just started", running(kStart, kStart.addSecs(3600)), 0, {true, 1.0, "1:00:00"}},
        {"a second later", running(kStart, kStart.addSecs(3600)), 1, {true, 3599.0 / 3600.0, "59:59"}},
        {"half way", running(kStart, kStart.addSecs(120)), 60, {true, 0.5, "01:00"}},
        {"ended", running(kStart, kStart.addSecs(120)), 120, {false, std::nullopt, {}}},
        {"no start time: indeterminate",
         running(std::nullopt, kStart.addSecs(90)),
         0,
         {true, std::nullopt, "01:30"}},
        {"no positive total: indeterminate",
         running(kStart.addSecs(200), kStart.addSecs(100)),
         0,
         {true, std::nullopt, "01:40"}},
        // The host still holds it after a failed cancel: shown as active at zero.
        {"failed cancel past its end", failedCancel, 600, {true, 0.0, "00:00"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keepAwakeBannerState(c.state, kStart.addSecs(c.elapsed)), c.expected) << c.name;
    }
}

TEST(KeepAwakeBannerTest, TicksMoveTheCountdownAndStopAtTheEnd) {
    const Translations en;
    PowerSources sources;
    QDateTime now = kStart;
    // Both lambdas capture by reference, so `en` and `now` are declared first and outlive the
    // banner.
    KeepAwakeBannerViewModel banner(
        sources, [&]() -> const Translations& { return en; }, [&] { return now; }, std::chrono::hours(1));
    EXPECT_FALSE(banner.active());
    EXPECT_EQ(banner.text(), QStringLiteral("Select a device to send a power command."));

    QSignalSpy changes(&banner, &KeepAwakeBannerViewModel::changed);
    banner.onTick(); // inactive: nothing to repaint
    EXPECT_EQ(changes.count(), 0);

    sources.setKeepAwake(running(kStart, kStart.addSecs(3600)));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(banner.text(), QStringLiteral("Keep awake is active: 1:00:00"));
    now = now.addSecs(1);
    banner.onTick();
    EXPECT_EQ(banner.text(), QStringLiteral("Keep awake is active: 59:59"));
    EXPECT_TRUE(banner.progressKnown());
    now = kStart.addSecs(3600);
    banner.onTick();
    EXPECT_FALSE(banner.active());
    // The three changes are the start, the tick at one second and the tick that ends it.
    EXPECT_EQ(changes.count(), 3);
    banner.onTick();
    EXPECT_EQ(changes.count(), 3);
}

// The tick used to run from the banner's creation whatever the state, waking an idle app
// every second for nothing.
TEST(KeepAwakeBannerTest, TicksOnlyWhileKeepAwakeIsActive) {
    const Translations en;
    PowerSources sources;
    QDateTime now = kStart;
    const auto texts = [&]() -> const Translations& { return en; };
    const auto clock = [&] { return now; };
    KeepAwakeBannerViewModel banner(sources, texts, clock, std::chrono::hours(1));
    EXPECT_FALSE(banner.ticking()) << "idle at creation";

    sources.setKeepAwake(running(kStart, kStart.addSecs(60)));
    EXPECT_TRUE(banner.ticking()) << "started";
    now = kStart.addSecs(60);
    banner.onTick();
    EXPECT_FALSE(banner.active());
    EXPECT_FALSE(banner.ticking()) << "ran out";

    // Starts from `now`, already at kStart + 60 s; the earlier 60 s run would be over at once.
    sources.setKeepAwake(running(now, now.addSecs(60)));
    EXPECT_TRUE(banner.ticking()) << "started again";
    // An empty state stops the ticking by itself, with no onTick call in between.
    sources.setKeepAwake(KeepAwakeState{});
    EXPECT_FALSE(banner.ticking()) << "stopped";

    // A banner made while keep-awake runs counts down from the start.
    sources.setKeepAwake(running(now, now.addSecs(60)));
    // No setKeepAwake follows, so the constructor itself must pick up the running state.
    const KeepAwakeBannerViewModel later(sources, texts, clock, std::chrono::hours(1));
    EXPECT_TRUE(later.ticking());
}
