#include "async_test.h"
#include "settings_test_support.h"
#include "ui/netlog/network_log_flow.h"
#include "ui/settings/language_flow.h"
#include "ui/settings/network_settings_flow.h"
#include "ui/settings/primary_color_flow.h"
#include "ui/settings/settings_page_flow.h"
#include "ui/welcome/welcome_flow.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class NetworkDialogTest : public SettingsFixture {
protected:
    std::unique_ptr<NetworkSettingsFlow> dialog(std::function<void(int)> stored = {}) {
        return std::make_unique<NetworkSettingsFlow>(settings, texts(), scriptedBackend(log), toast,
                                                     std::move(stored));
    }
};

} // namespace

TEST_F(NetworkDialogTest, OpensWithTheStoredValues) {
    runTask(settings.setMulticastPort(5000));
    runTask(settings.setScanIpRange(QStringLiteral("10.0.0.1-9")));
    runTask(settings.setMdnsScan(false));
    const auto d = dialog();
    EXPECT_EQ(d->fields.port, QStringLiteral("41285"));
    EXPECT_EQ(d->fields.multicast, QStringLiteral("224.0.0.192:5000"));
    EXPECT_EQ(d->fields.ipRange, QStringLiteral("10.0.0.1-9"));
    EXPECT_FALSE(d->fields.mdnsScan);
}

TEST_F(NetworkDialogTest, OkStoresEverythingAndABadRangeOnlyKeepsTheOldRange) {
    runTask(settings.setScanIpRange(QStringLiteral("10.0.0.1-9")));
    runTask(settings.setMulticastPort(5000));
    std::optional<int> restartedWith;
    auto d = dialog([&](int port) { restartedWith = port; });
    d->fields.port = QStringLiteral("70000");
    d->fields.multicast = QStringLiteral("239.1.2.3:abc");
    d->fields.ipRange = QStringLiteral("192.168.0.20-10");
    d->fields.multicastScan = false;
    d->fields.fullNetScan = false;
    EXPECT_EQ(runTask(d->save()), 41285);
    EXPECT_EQ(settings.state().port, 41285);
    EXPECT_EQ(settings.state().multicastGroup, QStringLiteral("239.1.2.3"));
    EXPECT_EQ(settings.state().multicastPort, std::nullopt);
    EXPECT_FALSE(store->contains(QStringLiteral("multicast_port")));
    EXPECT_FALSE(settings.state().multicastScan);
    EXPECT_FALSE(settings.state().fullNetScan);
    EXPECT_EQ(settings.state().scanIpRange, QStringLiteral("10.0.0.1-9"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Invalid IP range")});
    EXPECT_EQ(restartedWith, 41285);

    d->fields.port = QStringLiteral("8080");
    d->fields.ipRange = QString();
    EXPECT_EQ(runTask(d->save()), 8080);
    EXPECT_EQ(settings.state().scanIpRange, std::nullopt);
    EXPECT_EQ(restartedWith, 8080);
}

// Once OK has started, closing the dialog must not leave half the values stored while the
// server keeps running on the old ones.
TEST_F(NetworkDialogTest, ClosingDuringOkStillStoresEverythingAndRestarts) {
    SettingsPageFlow page(settings, texts(), scriptedBackend(log), {}, toast);
    const Lifetime pageAlive = page.lifetime();
    std::vector<QCoro::Task<>> restarts;
    auto d = dialog([&](int) { restarts.push_back(page.networkSettingsStored()); });
    d->fields.port = QStringLiteral("8080");
    d->fields.multicast = QStringLiteral("239.1.2.3:6000");
    d->fields.ipRange = QStringLiteral("bad");
    d->fields.mdnsScan = false;
    auto save = d->save();
    d.reset(); // closed while the first store is still on its way to the file
    EXPECT_EQ(runTask(std::move(save)), 8080);
    EXPECT_EQ(settings.state().port, 8080);
    EXPECT_EQ(settings.state().multicastPort, 6000);
    EXPECT_FALSE(settings.state().mdnsScan);
    EXPECT_EQ(reopened()->getInt(QStringLiteral("port")), 8080);
    EXPECT_TRUE(toasts.isEmpty()); // the bad range's toast belongs to the closed dialog
    ASSERT_EQ(restarts.size(), 1u);
    runTask(std::move(restarts[0]));
    ASSERT_EQ(log->restarts.size(), 1u);
    EXPECT_EQ(log->restarts[0].second, 8080);
    EXPECT_EQ(log->steps, (QStringList{"restart", "resetNearby", "restartMulticast", "lightScan"}));
}

TEST_F(NetworkDialogTest, FirewallStepTakesTheTypedTexts) {
    runTask(settings.setPort(9000));
    auto d = dialog();
    d->fields.port = QStringLiteral("8080");
    d->fields.multicast = QStringLiteral("224.0.0.192:5000");
    const FirewallResult result = runTask(d->updateFirewallRules());
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(log->firewall.size(), 1u);
    EXPECT_EQ(log->firewall[0], std::make_pair(QStringLiteral("8080"), QStringLiteral("224.0.0.192:5000")));
    EXPECT_EQ(settings.state().port, 9000); // nothing stored
}

namespace {
class ResetTest : public SettingsFixture {
protected:
    std::optional<bool> answer;
    Gate answered;
    ConfirmDialogFn confirm = [this](QString title, QString) -> QCoro::Task<std::optional<bool>> {
        titles << title;
        co_await answered.wait();
        co_return answer;
    };
    QStringList titles;
};
} // namespace

TEST_F(ResetTest, CancelOrDismissChangesNothing) {
    runTask(settings.setDeviceName(QStringLiteral("Desk")));
    NetworkLogFlow page(persistence, texts(), confirm);
    answered.open();
    for (const std::optional<bool> a : {std::optional<bool>(false), std::optional<bool>()}) {
        answer = a;
        runTask(page.resetSettingsStore());
    }
    EXPECT_EQ(titles, (QStringList{"Reset settings?", "Reset settings?"}));
    EXPECT_EQ(reopened()->getString(QStringLiteral("alias")), QStringLiteral("Desk"));
    EXPECT_FALSE(page.restartNeeded());
}

// After a reset the running app still holds its old state; none of its later writes may
// bring a wiped key back before the next start.
TEST_F(ResetTest, AConfirmedResetWipesTheStoreAndItStaysWiped) {
    runTask(settings.setDeviceName(QStringLiteral("Desk")));
    runTask(persistence.setWelcomeCompleted(true));
    runTask(store->setString(QStringLiteral("devices"), QStringLiteral("[]")));
    NetworkLogFlow page(persistence, texts(), confirm);
    answer = true;
    answered.open();
    runTask(page.resetSettingsStore());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(page.restartNeeded());

    // What the running app writes afterwards: a setting, window bounds, the identity.
    runTask(settings.setDeviceName(QStringLiteral("Lab")));
    runTask(persistence.setWelcomeCompleted(true));
    runTask(store->setInt(QStringLiteral("window_width"), 800));
    runTask(store->setString(QStringLiteral("security_context"), QStringLiteral("pem")));
    runTask(store->flush());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(reopened()->keys().isEmpty());
    EXPECT_FALSE(
        PersistenceService(std::make_shared<SettingsStore>(store->folderPath()), false).welcomeCompleted());
}

TEST_F(ResetTest, APageClosedBeforeTheAnswerResetsNothing) {
    runTask(settings.setDeviceName(QStringLiteral("Desk")));
    auto page = std::make_unique<NetworkLogFlow>(persistence, texts(), confirm);
    answer = true;
    auto flow = page->resetSettingsStore();
    page.reset();
    answered.open();
    runTask(std::move(flow));
    EXPECT_EQ(reopened()->getString(QStringLiteral("alias")), QStringLiteral("Desk"));
    EXPECT_FALSE(persistence.resetDone());
}

namespace {
QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> path) {
    co_return path;
}

class LanguageTest : public SettingsFixture {
protected:
    std::unique_ptr<LanguageFlow> dialog() {
        return std::make_unique<LanguageFlow>(
            settings, texts(), QStringLiteral(TRANSLATION_ASSET_DIR), [this] { ++trays; },
            [this](QString suggested) {
                suggestions << suggested;
                return answerWith(savePath);
            },
            toast, [this] { ++closes; });
    }
    QByteArray asset(const QString& name) {
        QFile file(QStringLiteral(TRANSLATION_ASSET_DIR) + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    int trays = 0;
    int closes = 0;
    QStringList suggestions;
    std::optional<QString> savePath;
};
} // namespace

TEST_F(LanguageTest, ChoosingStoresRebuildsTheTrayAndCloses) {
    auto d = dialog();
    runTask(d->choose(AppLocale::de));
    EXPECT_EQ(settings.state().locale, QStringLiteral("de"));
    runTask(d->choose(AppLocale::de)); // the marked entry runs the same steps
    runTask(d->choose(std::nullopt));
    EXPECT_EQ(settings.state().locale, std::nullopt);
    EXPECT_EQ(trays, 3);
    EXPECT_EQ(closes, 3);
}

TEST_F(LanguageTest, ExportCopiesTheStoredLanguagesFileByteForByte) {
    const QString target = settingsDir.path() + QStringLiteral("/out.json");
    savePath = target;
    auto d = dialog();

    // Following the device: the English file, named "(en)".
    EXPECT_EQ(d->exportAssetName(), QStringLiteral("en.json"));
    runTask(d->exportTranslationFile());
    EXPECT_EQ(suggestions.last(), QStringLiteral("Tavrimex (en).json"));
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), asset(QStringLiteral("en.json")));
    out.close();

    runTask(settings.setLocale(QStringLiteral("zh-Hant")));
    EXPECT_EQ(d->exportAssetName(), QStringLiteral("zh-Hant.json"));
    runTask(d->exportTranslationFile());
    EXPECT_EQ(suggestions.last(), QStringLiteral("Tavrimex (zh-Hant).json"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), asset(QStringLiteral("zh-Hant.json")));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
}

TEST_F(LanguageTest, ExportCancelAndWriteFailure) {
    auto d = dialog();
    runTask(d->exportTranslationFile()); // cancelled: nothing written, no message
    EXPECT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(toasts.isEmpty());

    savePath = settingsDir.path() + QStringLiteral("/missing/folder/out.json");
    runTask(d->exportTranslationFile());
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(QFile::exists(*savePath));
}

namespace {
class WizardTest : public SettingsFixture {
protected:
    WelcomeFlow::AnimateFn animate = [this](int page, bool reset) -> QCoro::Task<> {
        animations.emplace_back(page, reset);
        co_await animationDone.wait();
    };
    std::vector<std::pair<int, bool>> animations;
    Gate animationDone;
    int finished = 0;
    WelcomeFlow wizard{persistence, settings, animate, {}, [this] { ++finished; }};
};
} // namespace

TEST_F(WizardTest, NextTwiceQuicklyMovesOnePage) {
    auto first = wizard.next();
    auto second = wizard.next(); // arrives while the first animation runs
    EXPECT_TRUE(wizard.animating());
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
    EXPECT_TRUE(same(wizard.wheel(0, 120, true, false), O{true, 1}));
    EXPECT_TRUE(same(wizard.wheel(0, -120, true, false), O{false, std::nullopt})); // no page before the first
    EXPECT_TRUE(same(wizard.wheel(0, 0, true, true), O{false, std::nullopt}));
    EXPECT_TRUE(
        same(wizard.wheel(-200, 120, false, true), O{false, std::nullopt})); // the larger axis decides
    EXPECT_TRUE(
        same(wizard.wheel(0, 120, false, false), O{false, std::nullopt})); // scrolled: the content takes it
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
    EXPECT_DOUBLE_EQ(WelcomeFlow::viewportFraction(500, 1000), 0.44);
    EXPECT_DOUBLE_EQ(WelcomeFlow::viewportFraction(500, 0), 0.88);
    EXPECT_DOUBLE_EQ(WelcomeFlow::viewportFraction(500, 100), 1.0);
    EXPECT_TRUE(wizard.takeViewportFraction(0.5));
    EXPECT_FALSE(wizard.takeViewportFraction(0.50009));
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
    EXPECT_EQ(reopened()->getBool(QStringLiteral("welcome_completed")), true);
}

TEST_F(WizardTest, LanguageChangeStoresTheTag) {
    runTask(wizard.changeLocale(AppLocale::en));
    EXPECT_EQ(settings.state().locale, QStringLiteral("en"));
}

namespace {
class ColorDialogTest : public SettingsFixture {};
} // namespace

TEST_F(ColorDialogTest, EveryPickIsStoredAndCancelRestoresTheOpeningColour) {
    for (const std::optional<ArgbColor> opening :
         {std::optional<ArgbColor>(ArgbColor{0xFF00897B}), std::optional<ArgbColor>()}) {
        runTask(settings.setPrimaryColor(opening));
        PrimaryColorFlow dialog(settings, ArgbColor{0xFF0061A4});
        runTask(dialog.pick(ArgbColor{0xFF112233}));
        EXPECT_EQ(reopened()->getInt(QStringLiteral("primary_color")), 0xFF112233);
        runTask(dialog.pick(ArgbColor{0xFF445566}));
        EXPECT_EQ(settings.state().primaryColor, ArgbColor{0xFF445566});
        EXPECT_EQ(dialog.currentColor().value, 0xFF445566u);
        runTask(dialog.cancel());
        EXPECT_EQ(settings.state().primaryColor, opening);
        EXPECT_EQ(store->contains(QStringLiteral("primary_color")), opening.has_value());
    }
}

TEST_F(ColorDialogTest, DismissalKeepsAndTheToggleSwitchesDynamic) {
    runTask(settings.setPrimaryColor(ArgbColor{0xFFE64A19}));
    {
        PrimaryColorFlow dialog(settings, std::nullopt);
        EXPECT_FALSE(dialog.dynamicChecked());
        runTask(dialog.toggleDynamic());
        EXPECT_TRUE(dialog.dynamicChecked());
        EXPECT_FALSE(store->contains(QStringLiteral("primary_color")));
        EXPECT_EQ(dialog.currentColor().value, 0xFFE64A19u);
        runTask(dialog.toggleDynamic());
        runTask(dialog.pick(ArgbColor{0xFF123456}));
    } // dismissed: nothing undone
    EXPECT_EQ(reopened()->getInt(QStringLiteral("primary_color")), 0xFF123456);
}

TEST_F(ResetTest, AWriteMadeInTheSameTurnAsTheResetIsNotStoredEither) {
    runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Desk")));
    auto wipe = persistence.reset();
    auto late = store->setString(QStringLiteral("history"), QStringLiteral("[]"));
    runTask(std::move(wipe));
    runTask(std::move(late));
    runTask(store->flush());
    EXPECT_TRUE(store->sealed());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(reopened()->keys().isEmpty());
}
