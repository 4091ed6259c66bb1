// The welcome wizard's flow over real settings in a temporary store, with scripted page
// animations.
#include "async_test.h"
#include "settings_test_support.h"

#include "ui/welcome/welcome_flow.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {
// Lets a test hold a page turn in mid-flight. The scripted animation records the page and the
// reset flag, then waits at a gate until the test opens it, and a counter notes each time the flow
// reports that it has finished.
class WizardTest : public SettingsFixture {
protected:
    WelcomeFlow::AnimateFn animate = [this](int page, bool reset) -> QCoro::Task<> {
        animations.emplace_back(page, reset);
        co_await animationDone.wait();
    };
    std::vector<std::pair<int, bool>> animations;
    Gate animationDone;
    int finished = 0;
    // Declared last because members are built in order and this one takes the animation function
    // above. That function touches the list and the gate only when a page turns, by which time
    // both exist.
    WelcomeFlow wizard{persistence, settings, animate, {}, [this] { ++finished; }};
};
} // namespace

TEST_F(WizardTest, NextTwiceQuicklyMovesOnePage) {
    auto first = wizard.next();
    auto second = wizard.next(); // arrives while the first animation runs
    EXPECT_TRUE(wizard.animating());
    // The gate has to open before the tasks are run, or the first would wait for ever.
    animationDone.open();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(wizard.currentPage(), 1);
    EXPECT_EQ(animations, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_FALSE(wizard.animating());
}

TEST_F(WizardTest, WheelClaims) {
    using O = WelcomeFlow::WheelOutcome;
    const auto same = [](const O& a, const O& b) {
        return a.claimed == b.claimed && a.targetPage == b.targetPage;
    };
    // wheel() only reports what should happen. The page is still 0 afterwards, which is why the
    // next line finds no page before it.
    EXPECT_TRUE(same(wizard.wheel(0, 120, true, false), O{true, 1}));
    EXPECT_TRUE(same(wizard.wheel(0, -120, true, false), O{false, std::nullopt})); // no page before the first
    EXPECT_TRUE(same(wizard.wheel(0, 0, true, true), O{false, std::nullopt}));
    EXPECT_TRUE(
        same(wizard.wheel(-200, 120, false, true), O{false, std::nullopt})); // the larger axis decides
    EXPECT_TRUE(
        same(wizard.wheel(0, 120, false, false), O{false, std::nullopt})); // scrolled: the content takes it
    // Page 2 is the last one, so turning forward is no longer claimed while turning back leads to
    // page 1.
    wizard.setCurrentPage(2);
    EXPECT_TRUE(same(wizard.wheel(0, 120, true, true), O{false, std::nullopt}));
    EXPECT_TRUE(same(wizard.wheel(0, -120, true, true), O{true, 1}));

    // While a page animation runs every signal is claimed and none turns the page.
    auto turning = wizard.animateToPage(1, false);
    EXPECT_TRUE(same(wizard.wheel(0, 120, true, true), O{true, std::nullopt}));
    animationDone.open();
    runTask(std::move(turning));
}

TEST_F(WizardTest, ViewportFractionRule) {
    // The results fit 0.88 times the first value over the second: 440 / 1000 is 0.44, and 440 /
    // 100 is capped at 1. A zero second value gives 0.88 itself.
    EXPECT_DOUBLE_EQ(WelcomeFlow::viewportFraction(500, 1000), 0.44);
    EXPECT_DOUBLE_EQ(WelcomeFlow::viewportFraction(500, 0), 0.88);
    EXPECT_DOUBLE_EQ(WelcomeFlow::viewportFraction(500, 100), 1.0);
    EXPECT_TRUE(wizard.takeViewportFraction(0.5));
    EXPECT_FALSE(wizard.takeViewportFraction(0.50009));
    // A refused value does not become the new reference. 0.50011 is compared with 0.5, a step of
    // 0.00011, and not with 0.50009, from which it would be too small a step.
    EXPECT_TRUE(wizard.takeViewportFraction(0.50011));
    EXPECT_FALSE(wizard.takeViewportFraction(0.50011));
}

TEST_F(WizardTest, FinishingStoresWelcomeCompletedOnce) {
    EXPECT_FALSE(persistence.welcomeCompleted());
    auto first = wizard.finish();
    EXPECT_TRUE(wizard.finishing());
    auto second = wizard.finish(); // the close button while finishing
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(wizard.finishing());
    // Read through a reopened store, so the flag must have been written and not just held in
    // memory.
    EXPECT_EQ(reopened()->getBool(QStringLiteral("welcome_completed")), true);
}

TEST_F(WizardTest, LanguageChangeStoresTheTag) {
    runTask(wizard.changeLocale(AppLocale::en));
    EXPECT_EQ(settings.state().locale, QStringLiteral("en"));
}
