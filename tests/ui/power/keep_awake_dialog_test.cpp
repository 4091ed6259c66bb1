#include "async_test.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_store.h"
#include "i18n/translation_factory.h"
#include "temp_settings_dir.h"
#include "translations.h"
#include "ui/power/keep_awake_dialog_view_model.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace tavrimex;
using namespace tavrimex::test;

TEST(KeepAwakeChoiceTest, OpeningValuesClampAndRound) {
    struct Case {
        std::optional<std::int64_t> seconds;
        std::optional<bool> hours;
        KeepAwakeDialogValues expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {30, 1, false}}, // first use
        {5400, true, {30, 2, true}},                  // 1.5 h rounds up
        {5400, false, {60, 1, false}},                // 90 min held to the slider
        {30, false, {1, 1, false}},                   // below a minute: read as 60 s
        {30, true, {30, 1, true}},                    // 60 s in hours rounds to 0, held to 1
        {86400, true, {30, 24, true}},
        {999999, true, {30, 24, true}}, // beyond a day: read as 86400 s
        {-5, std::nullopt, {1, 1, false}},
        {90, false, {2, 1, false}},  // 1.5 min rounds up
        {5399, true, {30, 1, true}}, // just under 1.5 h rounds down
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initialKeepAwakeValues(c.seconds, c.hours), c.expected)
            << c.seconds.value_or(-1) << " hours=" << c.hours.value_or(false);
    }
}

TEST(KeepAwakeChoiceTest, DurationOfTheSelectedUnit) {
    EXPECT_EQ(keepAwakeDurationSeconds({30, 2, false}), 1800);
    EXPECT_EQ(keepAwakeDurationSeconds({30, 2, true}), 7200);
    EXPECT_EQ(keepAwakeDurationSeconds({1, 1, false}), 60);
    EXPECT_EQ(keepAwakeDurationSeconds({60, 24, true}), 86400);
    EXPECT_EQ(roundSliderValue(12.5, false), 13);
    EXPECT_EQ(roundSliderValue(0.2, false), 1);
    EXPECT_EQ(roundSliderValue(30.0, true), 24);
    EXPECT_EQ(roundSliderValue(std::numeric_limits<double>::quiet_NaN(), true), 1);
}

namespace {

class KeepAwakeDialogTest : public SettingsDirTest {
protected:
    QString folder() const { return settingsDir.path() + QStringLiteral("/app"); }
    PersistenceService persistence() {
        return PersistenceService(std::make_shared<SettingsStore>(folder()), false);
    }
};

} // namespace

TEST_F(KeepAwakeDialogTest, SetStoresTheChoiceAndTheNextOpeningStartsFromIt) {
    KeepAwakeDialogViewModel first(persistence());
    first.load();
    EXPECT_TRUE(first.choiceLoaded());
    EXPECT_FALSE(first.hoursMode());
    EXPECT_EQ(first.value(), 30);
    EXPECT_EQ(first.maximum(), 60);
    EXPECT_EQ(first.divisions(), 59);

    // Switching units keeps both values; Set uses the unit selected then.
    first.setHoursMode(true);
    first.setValue(2.4);
    EXPECT_EQ(first.value(), 2);
    EXPECT_EQ(first.maximum(), 24);
    EXPECT_EQ(first.divisions(), 23);
    first.setHoursMode(false);
    EXPECT_EQ(first.value(), 30);
    first.setHoursMode(true);
    QSignalSpy accepted(&first, &KeepAwakeDialogViewModel::accepted);
    EXPECT_EQ(runTask(first.set()), std::optional<std::int64_t>(7200));
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(accepted.at(0).at(0).toLongLong(), 7200);

    // The next opening, over the store as read back from its file.
    PersistenceService reread = persistence();
    EXPECT_EQ(reread.lastKeepAwakeSeconds(), 7200);
    EXPECT_EQ(reread.lastKeepAwakeHours(), true);
    KeepAwakeDialogViewModel second(reread);
    second.load();
    EXPECT_TRUE(second.hoursMode());
    EXPECT_EQ(second.value(), 2);
    second.setValue(5.0);
    second.load(); // once only: a second call does not undo the user's move
    EXPECT_EQ(second.value(), 5);
}

TEST_F(KeepAwakeDialogTest, FirstUseGivesThirtyMinutes) {
    KeepAwakeDialogViewModel dialog(persistence());
    dialog.load();
    EXPECT_EQ(runTask(dialog.set()), std::optional<std::int64_t>(1800));
    PersistenceService reread = persistence();
    EXPECT_EQ(reread.lastKeepAwakeSeconds(), 1800);
    EXPECT_EQ(reread.lastKeepAwakeHours(), false);
}

TEST_F(KeepAwakeDialogTest, FailedStoreKeepsTheDialogOpen) {
    PersistenceService p = persistence();
    KeepAwakeDialogViewModel dialog(p);
    dialog.load();
    runTask(p.setWelcomeCompleted(true)); // the folder now exists
    // A plain file where the folder was: every write fails, also as root.
    ASSERT_TRUE(QDir().rename(folder(), folder() + QStringLiteral(".moved")));
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QSignalSpy accepted(&dialog, &KeepAwakeDialogViewModel::accepted);
    EXPECT_EQ(runTask(dialog.set()), std::nullopt);
    EXPECT_EQ(accepted.count(), 0);
}

// Fault: the dialog's number stood in 0-9 under Arabic, whose durations and dates beside it
// are Arabic-Indic.
TEST_F(KeepAwakeDialogTest, TheNumberTakesTheLanguagesDigits) {
    LanguageUnits units;
    auto arabic = runTask(loadTranslations(AppLocale::ar, units));
    Translations english;
    const Translations* shown = arabic.get();
    KeepAwakeDialogViewModel dialog(persistence(), [&]() -> const Translations& { return *shown; });
    dialog.setValue(45);
    EXPECT_EQ(dialog.valueText(), QString::fromUtf16(u"٤٥"));
    shown = &english;
    EXPECT_EQ(dialog.valueText(), QStringLiteral("45"));
    EXPECT_EQ(KeepAwakeDialogViewModel(persistence()).valueText(), QStringLiteral("30")) << "no texts: 0-9";
}
