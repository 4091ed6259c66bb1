// The network log page, the language dialog and the welcome wizard in the app's QML window,
// offscreen, each over a model the test builds on real settings: clicks by geometry reach
// the flows, the wizard's button turns one page per animation and finishes, and no text
// item of these views renders data as rich text.
#include "async_test.h"
#include "quick_test_support.h"
#include "settings_test_support.h"

#include "core/network_log/network_log_notifier.h"
#include "ui/netlog/language_screens.h"
#include "ui/netlog/network_log_screens.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/ui_context.h"
#include "ui/welcome/welcome_screens.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

const QString kHostile = QStringLiteral("<b>x</b> <img src=\"http://127.0.0.1:9/i.png\">");

QCoro::Task<std::optional<bool>> noAnswer() {
    co_return std::nullopt;
}

// The open view's answer, once it has closed.
struct Shown {
    std::optional<QVariant> answer;
};
QCoro::Task<> show(QuickDialogService* dialogs, QString view, QObject* model, Shown* out) {
    out->answer = co_await dialogs->showView(view, model);
}

class NetlogViewsTest : public SettingsFixture {
protected:
    void expectPlainTexts(int atLeastShowingFixture) {
        int showing = 0;
        for (QQuickItem* item : f.allItems()) {
            if (!item->inherits("QQuickText") || item->property("text").toString().isEmpty()) {
                continue;
            }
            // A button's icon label shows its fixed caption, never data.
            if (item->parentItem() && item->parentItem()->inherits("QQuickIconLabel")) {
                continue;
            }
            if (item->property("text").toString().contains(QStringLiteral("<b>"))) {
                ++showing;
            }
            EXPECT_EQ(item->property("textFormat").toInt(), 0 /* Text.PlainText */)
                << item->objectName().toStdString() << ": "
                << item->property("text").toString().toStdString();
        }
        EXPECT_GE(showing, atLeastShowingFixture);
    }

    QuickWindowFixture f;
};

} // namespace

TEST_F(NetlogViewsTest, TheNetworkLogPageShowsPlainLinesAndClearEmptiesIt) {
    NetworkLogNotifier log;
    runTask(settings.setDeviceName(kHostile));
    log.appendNetworkLog(QStringLiteral("[TCP] ") + kHostile);
    NetworkLogScreens model;
    NetworkLogScreens::Deps deps;
    deps.log = &log;
    deps.settings = &settings;
    deps.persistence = persistence;
    deps.texts = texts();
    deps.confirm = [](QString, QString) { return noAnswer(); };
    deps.executablePath = QStringLiteral("/opt/tavrimex/tavrimex");
    deps.systemInfo = kHostile;
    model.setUp(std::move(deps));

    Shown shown;
    show(f.context().dialogs(), QStringLiteral("NetworkLogPage"), &model, &shown);
    QQuickItem* clear = f.waitFor(QStringLiteral("networkLogClear"));
    ASSERT_TRUE(clear);
    EXPECT_EQ(f.context().navigator()->depth(), 1);
    EXPECT_FALSE(f.find(QStringLiteral("networkLogEmpty")));
    // The log line, and on the information tab the device name, the settings and the system text.
    expectPlainTexts(4);

    f.click(clear);
    ASSERT_TRUE(runLoopUntil([&] { return log.state().isEmpty(); }, 2s));
    EXPECT_TRUE(f.waitFor(QStringLiteral("networkLogEmpty")));
    EXPECT_FALSE(f.find(QStringLiteral("networkLogCopy"))->isEnabled());
    EXPECT_TRUE(f.find(QStringLiteral("networkLogCopyDiagnostics"))->isEnabled());

    f.key(Qt::Key_Escape);
    ASSERT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
    EXPECT_TRUE(shown.answer->isNull());
    EXPECT_TRUE(f.waitForNoRoutes());
}

TEST_F(NetlogViewsTest, ALanguageEntryIsStoredAndClosesTheDialog) {
    LanguageScreens model;
    LanguageScreens::Deps deps;
    deps.settings = &settings;
    deps.texts = texts();
    model.setUp(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("LanguageDialog"), &model, &shown);
    QQuickItem* system = f.waitFor(QStringLiteral("languageChoice_system"));
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->property("checked").toBool());
    QQuickItem* german = f.find(QStringLiteral("languageChoice_de"));
    ASSERT_TRUE(german);
    f.click(german);
    ASSERT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
    EXPECT_EQ(settings.state().locale, QStringLiteral("de"));
    EXPECT_TRUE(f.waitForNoRoutes());
}

// Two quick presses turn one page; each later press waits for the animation; the last
// page's button stores welcome_completed and the wizard goes.
TEST_F(NetlogViewsTest, TheWizardsButtonTurnsOnePageAtATimeAndFinishes) {
    WelcomeScreens model;
    WelcomeScreens::Deps deps;
    deps.persistence = std::make_shared<PersistenceService>(persistence);
    deps.settings = &settings;
    model.setUp(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("WelcomeWizard"), &model, &shown);
    QQuickItem* button = f.waitFor(QStringLiteral("welcomePrimary"));
    ASSERT_TRUE(button);
    EXPECT_EQ(f.context().navigator()->depth(), 0) << "Escape must not skip the wizard";

    f.click(button);
    f.click(button);
    EXPECT_TRUE(model.animating());
    ASSERT_TRUE(runLoopUntil([&] { return !model.animating(); }, 3s));
    EXPECT_EQ(model.currentPage(), 1);

    f.click(button);
    ASSERT_TRUE(runLoopUntil([&] { return !model.animating() && model.currentPage() == 2; }, 3s));
    EXPECT_TRUE(model.lastPage());
    EXPECT_FALSE(persistence.welcomeCompleted());

    f.click(button);
    ASSERT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
    EXPECT_EQ(*shown.answer, QVariant(true));
    EXPECT_EQ(reopened()->getBool(QStringLiteral("welcome_completed")), true);
}
