// The welcome wizard's model over real settings in a temporary store, with the view's
// animations driven by hand: what the screens' wiring adds to the flow (the hand-over with
// its view).
#include "async_test.h"
#include "settings_test_support.h"

#include "ui/welcome/welcome_flow.h"
#include "ui/welcome/welcome_view_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class WizardModelTest : public SettingsFixture {
protected:
    void SetUp() override {
        WelcomePorts deps;
        deps.persistence = std::make_shared<PersistenceService>(persistence);
        deps.settings = &settings;
        deps.initTray = [this] { ++trays; };
        model = std::make_unique<WelcomeViewModel>(std::move(deps));
        animations = std::make_unique<QSignalSpy>(model.get(), &WelcomeViewModel::animateRequested);
    }
    std::unique_ptr<WelcomeViewModel> model;
    std::unique_ptr<QSignalSpy> animations;
    int trays = 0;
};

} // namespace

TEST_F(WizardModelTest, NextWaitsForTheViewsAnimationAndASecondPressIsIgnored) {
    model->primaryAction();
    model->primaryAction(); // while the page turns
    ASSERT_EQ(animations->count(), 1);
    EXPECT_EQ(animations->at(0).at(0).toInt(), 1);
    EXPECT_TRUE(animations->at(0).at(1).toBool()); // Next also brings the content back up
    EXPECT_TRUE(model->animating());
    EXPECT_EQ(model->currentPage(), 0);
    model->animationFinished();
    ASSERT_TRUE(runLoopUntil([&] { return !model->animating(); }));
    EXPECT_EQ(model->currentPage(), 1);

    // The wheel over the strip turns without resetting the content, and is claimed.
    EXPECT_TRUE(model->wheel(0, 120, true, false));
    ASSERT_EQ(animations->count(), 2);
    EXPECT_FALSE(animations->at(1).at(1).toBool());
    model->animationFinished();
    ASSERT_TRUE(runLoopUntil([&] { return model->lastPage(); }));
    // Past the last page: not claimed, the content may scroll; nothing turns.
    EXPECT_FALSE(model->wheel(0, 120, true, true));
    EXPECT_EQ(animations->count(), 2);
}

TEST_F(WizardModelTest, TheLastPagesButtonFinishesAndStoresWelcomeCompleted) {
    QSignalSpy closed(model.get(), &WelcomeViewModel::closeRequested);
    model->pageSettled(2); // swiped to the end
    ASSERT_TRUE(model->lastPage());
    model->primaryAction();
    EXPECT_EQ(animations->count(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return closed.count() == 1; }));
    EXPECT_FALSE(model->finishing());
    EXPECT_EQ(reopened()->getBool(QStringLiteral("welcome_completed")), true);
}

// A view that goes while its page animation runs must not leave the flow waiting forever.
TEST_F(WizardModelTest, AViewClosedDuringAPageTurnReleasesTheFlow) {
    QCoro::Task<> turning = model->flows()->next();
    ASSERT_EQ(animations->count(), 1);
    animations.reset();
    model.reset();
    runTask(std::move(turning), std::chrono::milliseconds(2000));
}

TEST_F(WizardModelTest, ViewportFractionThroughTheModel) {
    EXPECT_DOUBLE_EQ(model->viewportFraction(500, 1000), 0.44);
    EXPECT_TRUE(model->takeViewportFraction(0.44));
    EXPECT_FALSE(model->takeViewportFraction(0.44 + 0.5e-4));
    EXPECT_TRUE(model->takeViewportFraction(0.44 + 1.5e-4));
}

TEST_F(WizardModelTest, TheSelectorStoresTheChosenTagRebuildsTheTrayAndShowsTheCurrentLanguageAsAHint) {
    EXPECT_EQ(model->storedTag(), QString());
    EXPECT_EQ(model->shownTag(), QStringLiteral("en"));
    model->changeLocale(QStringLiteral("en"));
    ASSERT_TRUE(runLoopUntil([&] { return settings.state().locale.has_value(); }));
    EXPECT_EQ(settings.state().locale, QStringLiteral("en"));
    EXPECT_EQ(model->storedTag(), QStringLiteral("en"));
    // The tray is rebuilt once the language is stored, through the adapter's hook.
    ASSERT_TRUE(runLoopUntil([&] { return trays == 1; }));
}
