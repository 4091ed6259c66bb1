// The history screens' own views in the app's window, offscreen: the chip row turns a vertical
// wheel into a sideways scroll, the selection bar's menu, the details sheet's answers, and that
// none of them renders a hostile peer name as rich text.
#include "async_test.h"
#include "quick_test_support.h"

#include "i18n/translation_factory.h"
#include "translations.h"
#include "ui/history/history_entry_view.h"
#include "ui/history/history_screens.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

const QString kHostile = QStringLiteral("<b>x</b> <img src=\"http://127.0.0.1:9/i.png\">");

// A view of the module laid into the window, owned by the test.
std::unique_ptr<QQuickItem> place(test::QuickWindowFixture& f, const QString& file,
                                  const QVariantMap& props) {
    QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/") + file));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.createWithInitialProperties(props)));
    EXPECT_TRUE(item) << component.errorString().toStdString();
    if (item) {
        item->setParentItem(f.window().contentItem());
    }
    return item;
}

void wheel(QQuickWindow& window, QPointF at, int angleY) {
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &event);
}

QCoro::Task<> keep(QCoro::Task<QVariant> task, std::optional<QVariant>* out) {
    *out = co_await task;
}

TEST(HistoryViewsTest, AVerticalWheelScrollsTheChipRowSidewaysWithinItsRange) {
    test::QuickWindowFixture f;
    // Without a view model the row holds the "All" chip and the faded "Select" button: wider
    // than 60 pixels.
    std::unique_ptr<QQuickItem> row = place(f, QStringLiteral("HistoryChipRow.qml"), {{"width", 60}});
    ASSERT_TRUE(row);
    row->setHeight(row->implicitHeight());
    const double range = row->property("scrollRange").toDouble();
    ASSERT_GT(range, 20);
    const QPointF over = row->mapToScene(QPointF(30, row->height() / 2));

    wheel(f.window(), over, -120); // one notch down: towards the end
    const double afterOne = row->property("contentX").toDouble();
    EXPECT_GT(afterOne, 0);
    for (int i = 0; i < 50; ++i) {
        wheel(f.window(), over, -120);
    }
    EXPECT_DOUBLE_EQ(row->property("contentX").toDouble(), range) << "held to the end";
    for (int i = 0; i < 50; ++i) {
        wheel(f.window(), over, 120);
    }
    EXPECT_DOUBLE_EQ(row->property("contentX").toDouble(), 0) << "and to the start";

    // A row that fits has nothing to scroll and leaves the wheel to what lies beneath.
    row->setWidth(2000);
    wheel(f.window(), row->mapToScene(QPointF(30, row->height() / 2)), -120);
    EXPECT_DOUBLE_EQ(row->property("contentX").toDouble(), 0);
}

TEST(HistoryViewsTest, SelectAllIsOfferedOnlyWhileSomethingIsLeftToSelect) {
    test::QuickWindowFixture f;
    for (const auto& [selected, offered] : {std::pair{3, false}, std::pair{1, true}}) {
        SCOPED_TRACE(selected);
        std::unique_ptr<QQuickItem> bar =
            place(f, QStringLiteral("HistorySelectionBar.qml"),
                  {{"shown", true}, {"selectedCount", selected}, {"totalCount", 3}, {"canDelete", true}});
        ASSERT_TRUE(bar);
        QQuickItem* menuButton = f.waitFor(QStringLiteral("historySelectionMenuButton"));
        ASSERT_TRUE(menuButton);
        // The window's one Escape route closes the menu.
        f.click(menuButton);
        ASSERT_TRUE(f.waitFor(QStringLiteral("historySelectAll")));
        f.key(Qt::Key_Escape);
        EXPECT_TRUE(test::runLoopUntil([&] { return !f.find(QStringLiteral("historySelectAll")); }));
        f.click(menuButton);
        QQuickItem* all = f.waitFor(QStringLiteral("historySelectAll"));
        QQuickItem* invert = f.find(QStringLiteral("historyInvertSelection"));
        ASSERT_TRUE(all && invert);
        EXPECT_EQ(all->isEnabled(), offered);
        EXPECT_TRUE(invert->isEnabled()) << "inverting is always offered";
        f.click(invert);
        EXPECT_TRUE(test::runLoopUntil([&] { return !f.find(QStringLiteral("historyInvertSelection")); }));
    }
}

TEST(HistoryViewsTest, DetailsSheetAnswersRepeatOnlyFromItsButton) {
    test::QuickWindowFixture f;
    const QVariantMap details{
        {"title", kHostile},
        {"result", 2},
        {"lines",
         QVariantList{
             QVariantMap{{"kind", "device"}, {"text", kHostile}, {"iconFont", QString()}},
             QVariantMap{{"kind", "status"}, {"text", kHostile}, {"iconFont", "MI"}, {"iconCode", 0xF02A0}}}},
    };
    HistoryDetailsModel model(details);
    std::optional<QVariant> answer;
    keep(f.context().dialogs()->showView(QStringLiteral("HistoryDetailsSheet"), &model), &answer);
    QQuickItem* repeat = f.waitFor(QStringLiteral("historyDetailsRepeat"));
    ASSERT_TRUE(repeat);
    ASSERT_TRUE(f.find(QStringLiteral("historyDetailText_status")));

    // While it is open, every text that shows data is plain, and the views below are too.
    std::unique_ptr<QQuickItem> row = place(f, QStringLiteral("HistoryEntryRow.qml"),
                                            {{"index", 0},
                                             {"entryId", QStringLiteral("e1")},
                                             {"title", kHostile},
                                             {"summary", kHostile},
                                             {"result", 1},
                                             {"resultLabel", kHostile},
                                             {"iconFont", QStringLiteral("MI")},
                                             {"iconCode", 0xF4BC},
                                             {"selected", false}});
    std::unique_ptr<QQuickItem> chip =
        place(f, QStringLiteral("HistoryFilterChip.qml"), {{"label", kHostile}, {"selected", true}});
    ASSERT_TRUE(row && chip);
    int showingFixture = 0;
    for (QQuickItem* item : f.allItems()) {
        if (!item->inherits("QQuickText") ||
            !item->property("text").toString().contains(QStringLiteral("<b>"))) {
            continue;
        }
        ++showingFixture;
        EXPECT_EQ(item->property("textFormat").toInt(), 0 /* Text.PlainText */)
            << "rich text in \"" << item->objectName().toStdString() << "\"";
    }
    // Sheet title and two lines, row title, summary and badge, the chip's label.
    EXPECT_GE(showingFixture, 7);

    f.click(repeat);
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->toString(), QStringLiteral("repeat"));

    // Closed any other way, it answers nothing.
    answer.reset();
    keep(f.context().dialogs()->showView(QStringLiteral("HistoryDetailsSheet"), &model), &answer);
    ASSERT_TRUE(f.waitFor(QStringLiteral("historyDetailsRepeat")));
    f.key(Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->isNull());
    EXPECT_TRUE(f.waitForNoRoutes());
}

// A keep-awake entry's title ends with its duration, the point of the row: in the languages
// with the longest titles, in a narrow window's full-width row, the row grows to show the
// title and the summary whole instead of cutting them.
TEST(HistoryViewsTest, ARowShowsItsTitleAndSummaryWhole) {
    test::QuickWindowFixture f;
    PowerHistoryEntry entry;
    entry.action = PowerAction::keepAwake;
    entry.direction = PowerHistoryDirection::outgoing;
    entry.seconds = 5400;
    entry.timestamp = QDateTime::currentDateTimeUtc();
    for (const AppLocale language : {AppLocale::el, AppLocale::nl, AppLocale::uk}) {
        LanguageUnits units;
        const auto texts = test::runTask(loadTranslations(language, units));
        ASSERT_TRUE(texts);
        const QString title = historyEntryTitle(*texts, entry);
        SCOPED_TRACE(title.toStdString());
        std::unique_ptr<QQuickItem> row =
            place(f, QStringLiteral("HistoryEntryRow.qml"),
                  {{"index", 0},
                   {"entryId", QStringLiteral("e1")},
                   {"title", title},
                   {"summary", QStringLiteral("Workstation in the upstairs office \u00b7 \u2192 \u00b7 ") +
                                   QLocale().toString(entry.timestamp, QLocale::ShortFormat)},
                   {"result", int(PowerHistoryResult::performed)},
                   {"resultLabel", historyResultLabel(*texts, PowerHistoryResult::performed)},
                   {"iconFont", QStringLiteral("MI")},
                   {"iconCode", 0xF4BC},
                   {"selected", false},
                   {"card", false}});
        ASSERT_TRUE(row);
        row->setWidth(400);
        test::runLoopFor(20ms);
        int shown = 0;
        for (QQuickItem* item : row->findChildren<QQuickItem*>()) {
            const QString name = item->objectName();
            if (name != QLatin1String("historyRowTitle") && name != QLatin1String("historyRowSummary")) {
                continue;
            }
            ++shown;
            EXPECT_FALSE(item->property("truncated").toBool()) << name.toStdString();
            EXPECT_LE(item->property("contentWidth").toReal(), item->width() + 0.5) << name.toStdString();
            const QRectF inRow = item->mapRectToItem(row.get(), QRectF(0, 0, item->width(), item->height()));
            EXPECT_GE(inRow.top(), -0.5) << name.toStdString();
            EXPECT_LE(inRow.bottom(), row->height() + 0.5) << name.toStdString();
        }
        EXPECT_EQ(shown, 2);
    }
}

} // namespace
