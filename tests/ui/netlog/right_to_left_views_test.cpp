// The views under right-to-left text (Arabic) in the app's QML window, offscreen, beside the
// same views in English: texts keep to the layout's start side whatever their own script,
// the language dialog's circles stay clear of the names, the keep-awake slider fills from
// its start to the handle, the history chips open at "All", the welcome strip runs from the
// right, a network log line wraps beside its time and a typed text stands at its field's start. Also the
// keep-awake selector's spacing and outline, and the welcome wizard's button colours and fade.
#include "async_test.h"
#include "quick_test_support.h"
#include "settings_test_support.h"

#include "core/network_log/network_log_notifier.h"
#include "i18n/app_locale.h"
#include "ui/netlog/network_log_screens.h"
#include "ui/power/keep_awake_dialog_view_model.h"
#include "ui/settings/language_screens.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/theme.h"
#include "ui/shared/ui_context.h"
#include "ui/welcome/welcome_screens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

struct Shown {
    std::optional<QVariant> answer;
};
QCoro::Task<std::optional<bool>> noAnswer() {
    co_return std::nullopt;
}

QCoro::Task<> show(QuickDialogService* dialogs, QString view, QObject* model, Shown* out) {
    out->answer = co_await dialogs->showView(view, model);
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Qt's Text.AlignLeft and Text.AlignRight.
constexpr int kAlignLeft = 1;
constexpr int kAlignRight = 2;

struct Direction {
    const char* name;
    AppLocale locale;
    bool rightToLeft;
};
const Direction kDirections[] = {{"English", AppLocale::en, false}, {"Arabic", AppLocale::ar, true}};

class RightToLeftViewsTest : public SettingsFixture {
protected:
    ~RightToLeftViewsTest() override { f.context().theme()->setLocale(AppLocale::en); }

    // A view of the module laid into the window, owned by the test.
    std::unique_ptr<QQuickItem> place(const QString& file, const QVariantMap& props) {
        QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/") + file));
        std::unique_ptr<QQuickItem> item(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(props)));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (item) {
            item->setParentItem(f.window().contentItem());
        }
        return item;
    }

    QuickWindowFixture f;
};

std::vector<QQuickItem*> itemTree(QQuickItem* root) {
    std::vector<QQuickItem*> out{root};
    for (size_t i = 0; i < out.size(); ++i) {
        for (QQuickItem* child : out[i]->childItems()) {
            out.push_back(child);
        }
    }
    return out;
}

QQuickItem* childNamed(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->findChildren<QQuickItem*>()) {
        if (child->objectName() == name) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

// A Latin device name under Arabic titles aligns right like them, and an Arabic name in an
// English window aligns left: the layout's side decides, not the characters.
TEST_F(RightToLeftViewsTest, ATextKeepsToTheLayoutsStartWhateverItsScript) {
    const struct {
        AppLocale locale;
        QString text;
        int alignment;
    } rows[] = {
        {AppLocale::en, QStringLiteral("Desk-PC 192.168.1.20"), kAlignLeft},
        {AppLocale::en, QStringLiteral("حاسوب المكتب"), kAlignLeft},
        {AppLocale::ar, QStringLiteral("Desk-PC 192.168.1.20"), kAlignRight},
        {AppLocale::ar, QStringLiteral("حاسوب المكتب"), kAlignRight},
    };
    std::unique_ptr<QQuickItem> text = place(QStringLiteral("AppText.qml"), {{"width", 300}});
    ASSERT_TRUE(text);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString() + (row.locale == AppLocale::ar ? " in Arabic" : " in English"));
        f.context().theme()->setLocale(row.locale);
        text->setProperty("text", row.text);
        runLoopFor(10ms);
        EXPECT_EQ(text->property("effectiveHorizontalAlignment").toInt(), row.alignment);
    }
}

// Where a field draws its typed text, from the places of its first and its last character
// (counted from its padding).
std::pair<qreal, qreal> drawnTextSpan(QQuickItem* field) {
    QRectF first;
    QRectF last;
    QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
    QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, last),
                              Q_ARG(int, field->property("length").toInt()));
    const qreal padding = field->property("leftPadding").toReal();
    return {padding + std::min(first.left(), last.left()), padding + std::max(first.left(), last.left())};
}

QCoro::Task<> askText(QuickDialogService* dialogs, QString initial) {
    co_await dialogs->textInput(QStringLiteral("Name"), initial, false);
}

// A typed address stands at the field's start side like every text: drawn at the right under
// Arabic, not only reported so, in a dialog's field and in a field made before it comes into
// the mirrored window (as a dialog's content does when the dialog opens).
TEST_F(RightToLeftViewsTest, ATypedTextStandsAtTheFieldsStartSide) {
    for (const Direction& direction : kDirections) {
        SCOPED_TRACE(direction.name);
        f.context().theme()->setLocale(direction.locale);
        askText(f.context().dialogs(), QStringLiteral("192.168.1.20"));
        QQuickItem* field = f.waitFor(QStringLiteral("textInputField"));
        ASSERT_TRUE(field);
        runLoopFor(50ms);
        const auto [left, right] = drawnTextSpan(field);
        const qreal start = field->property("leftPadding").toReal();
        const qreal end = field->width() - field->property("rightPadding").toReal();
        ASSERT_GT(right - left, 20) << "no text drawn";
        if (direction.rightToLeft) {
            EXPECT_NEAR(right, end, 2) << "the text is drawn from " << left << " to " << right;
        } else {
            EXPECT_NEAR(left, start, 2) << "the text is drawn from " << left << " to " << right;
        }
        f.context().dialogs()->dismissAll();
        ASSERT_TRUE(f.waitForNoRoutes());

        // A field made before it is put into the window.
        std::unique_ptr<QQuickItem> made = place(QStringLiteral("AppTextField.qml"),
                                                 {{"width", 300}, {"text", QStringLiteral("192.168.1.20")}});
        ASSERT_TRUE(made);
        runLoopFor(50ms);
        const auto [madeLeft, madeRight] = drawnTextSpan(made.get());
        if (direction.rightToLeft) {
            EXPECT_NEAR(madeRight, made->width() - made->property("rightPadding").toReal(), 2)
                << "the text is drawn from " << madeLeft << " to " << madeRight;
        } else {
            EXPECT_NEAR(madeLeft, made->property("leftPadding").toReal(), 2)
                << "the text is drawn from " << madeLeft << " to " << madeRight;
        }
    }
}

// Each name is drawn between the padding that keeps the circle's side free: the circle sits
// outside it, on the right under Arabic.
TEST_F(RightToLeftViewsTest, TheLanguageDialogsCirclesStayClearOfTheNames) {
    for (const Direction& direction : kDirections) {
        SCOPED_TRACE(direction.name);
        f.context().theme()->setLocale(direction.locale);
        LanguageDialogPorts deps;
        deps.settings = &settings;
        deps.texts = texts();
        LanguageDialogViewModel model(std::move(deps));
        Shown shown;
        show(f.context().dialogs(), QStringLiteral("LanguageDialog"), &model, &shown);
        QQuickItem* german = f.waitFor(QStringLiteral("languageChoice_de"));
        QQuickItem* arabic = f.find(QStringLiteral("languageChoice_ar"));
        ASSERT_TRUE(german && arabic);
        // A language's own name comes with its catalogue, which this test does not load.
        german->setProperty("text", QStringLiteral("Deutsch"));
        arabic->setProperty("text", QStringLiteral("العربية"));
        runLoopFor(20ms);
        for (const QString& name :
             {QStringLiteral("languageChoice_system"), QStringLiteral("languageChoice_de"),
              QStringLiteral("languageChoice_ar")}) {
            SCOPED_TRACE(name.toStdString());
            QQuickItem* choice = f.find(name);
            ASSERT_TRUE(choice);
            auto* indicator = choice->property("indicator").value<QQuickItem*>();
            auto* label = choice->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(indicator && label);
            const QRectF circle = sceneRect(indicator);
            const QRectF whole = sceneRect(label);
            const QRectF names(whole.left() + label->property("leftPadding").toReal(), whole.top(),
                               whole.width() - label->property("leftPadding").toReal() -
                                   label->property("rightPadding").toReal(),
                               whole.height());
            EXPECT_FALSE(names.intersects(circle)) << "names " << names.left() << ".." << names.right()
                                                   << ", circle " << circle.left() << ".." << circle.right();
            EXPECT_EQ(circle.center().x() > whole.center().x(), direction.rightToLeft);
        }
        f.context().dialogs()->dismissAll();
        EXPECT_TRUE(f.waitForNoRoutes());
    }
}

// The filled part of the track runs from the slider's start (the right end under Arabic) to
// the handle; the selector's two segments share one outline and one line between them; and
// the value stands 16 below the selector.
TEST_F(RightToLeftViewsTest, TheKeepAwakeSliderFillsFromItsStartToTheHandle) {
    for (const Direction& direction : kDirections) {
        SCOPED_TRACE(direction.name);
        f.context().theme()->setLocale(direction.locale);
        KeepAwakeDialogViewModel model(persistence);
        Shown shown;
        show(f.context().dialogs(), QStringLiteral("KeepAwakeDialog"), &model, &shown);
        QQuickItem* slider = f.waitFor(QStringLiteral("keepAwakeSlider"));
        ASSERT_TRUE(slider);
        model.setValue(10); // of 1..60: 9/59 of the way
        runLoopFor(20ms);
        QQuickItem* fill = childNamed(slider, QStringLiteral("keepAwakeSliderFill"));
        ASSERT_TRUE(fill);
        auto* track = fill->parentItem();
        auto* handle = slider->property("handle").value<QQuickItem*>();
        const QRectF filled = sceneRect(fill);
        const QRectF whole = sceneRect(track);
        const double share = 9.0 / 59.0;
        EXPECT_NEAR(filled.width(), share * whole.width(), 2);
        if (direction.rightToLeft) {
            EXPECT_NEAR(filled.right(), whole.right(), 0.5);
        } else {
            EXPECT_NEAR(filled.left(), whole.left(), 0.5);
        }
        const double handleCentre = sceneRect(handle).center().x();
        const double fillEnd = direction.rightToLeft ? filled.left() : filled.right();
        EXPECT_NEAR(handleCentre, fillEnd, sceneRect(handle).width() / 2 + 1)
            << "the fill ends at the handle";

        QQuickItem* selector = f.find(QStringLiteral("keepAwakeUnit"));
        QQuickItem* value = f.find(QStringLiteral("keepAwakeValue"));
        ASSERT_TRUE(selector && value);
        EXPECT_NEAR(sceneRect(value).top() - sceneRect(selector).bottom(), 16, 0.5);
        // A rectangle draws an outline where its border has the outline colour (an unset
        // border is transparent).
        int outlined = 0;
        for (QQuickItem* item : itemTree(selector)) {
            if (item->isVisible() && item->inherits("QQuickRectangle")) {
                QObject* border = item->property("border").value<QObject*>();
                if (border && border->property("width").toReal() > 0 &&
                    border->property("color").value<QColor>() == f.context().theme()->outline()) {
                    ++outlined;
                }
            }
        }
        EXPECT_EQ(outlined, 1) << "one outline around both segments, no border of their own";
        QQuickItem* minutes = f.find(QStringLiteral("keepAwakeMinutes"));
        QQuickItem* hours = f.find(QStringLiteral("keepAwakeHours"));
        ASSERT_TRUE(minutes && hours);
        EXPECT_EQ(sceneRect(minutes).center().x() > sceneRect(hours).center().x(), direction.rightToLeft)
            << "minutes first in reading order";
        f.context().dialogs()->dismissAll();
        EXPECT_TRUE(f.waitForNoRoutes());
    }
}

// A row wider than its view opens at its start, where "All" is, and a turn of the wheel
// downwards moves on towards the end: to the left under Arabic.
TEST_F(RightToLeftViewsTest, TheHistoryChipRowOpensAtAll) {
    for (const Direction& direction : kDirections) {
        SCOPED_TRACE(direction.name);
        f.context().theme()->setLocale(direction.locale);
        std::unique_ptr<QQuickItem> row = place(QStringLiteral("HistoryChipRow.qml"), {{"width", 80}});
        ASSERT_TRUE(row);
        row->setHeight(row->implicitHeight());
        runLoopFor(10ms);
        ASSERT_GT(row->property("scrollRange").toDouble(), 20);
        QQuickItem* all = childNamed(row.get(), QStringLiteral("historyChipAll"));
        ASSERT_TRUE(all);
        const QRectF view = sceneRect(row.get());
        const QRectF chip = sceneRect(all);
        EXPECT_TRUE(view.intersects(chip)) << "All at " << chip.left() << ".." << chip.right() << ", view "
                                           << view.left() << ".." << view.right();
        const double before = chip.center().x();
        const QPointF over = row->mapToScene(QPointF(40, row->height() / 2));
        QWheelEvent wheel(over, f.window().mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.window(), &wheel);
        const double after = sceneRect(all).center().x();
        if (direction.rightToLeft) {
            EXPECT_GT(after, before) << "the chips move right, the view on to the left";
        } else {
            EXPECT_LT(after, before);
        }
        // Narrowed further, the view keeps the same distance from the start.
        const double fromStart = direction.rightToLeft ? view.right() - sceneRect(all).right()
                                                       : sceneRect(all).left() - view.left();
        row->setWidth(70);
        runLoopFor(10ms);
        const QRectF narrower = sceneRect(row.get());
        const double fromStartNow = direction.rightToLeft ? narrower.right() - sceneRect(all).right()
                                                          : sceneRect(all).left() - narrower.left();
        EXPECT_NEAR(fromStartNow, fromStart, 0.5);

        // Back at the start, the content shrinks and grows back (as when the history's devices
        // change and the chips are made anew): the view stays at the start.
        const QPointF on = row->mapToScene(QPointF(35, row->height() / 2));
        QWheelEvent back(on, f.window().mapToGlobal(on), QPoint(), QPoint(0, 1200), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.window(), &back);
        const double padding = row->property("sidePadding").toDouble();
        row->setProperty("sidePadding", 0);
        runLoopFor(10ms);
        row->setProperty("sidePadding", padding);
        runLoopFor(10ms);
        const double atStart = direction.rightToLeft ? narrower.right() - sceneRect(all).right()
                                                     : sceneRect(all).left() - narrower.left();
        EXPECT_NEAR(atStart, padding, 0.5);
    }
}

// Under Arabic the first page is in the middle and the next one peeks in from the left; the
// card's icon tile sits at its right, beside the right-aligned text. Dragging to the right
// turns forward.
TEST_F(RightToLeftViewsTest, TheWelcomeStripRunsFromTheRight) {
    for (const Direction& direction : kDirections) {
        SCOPED_TRACE(direction.name);
        f.context().theme()->setLocale(direction.locale);
        WelcomePorts deps;
        deps.persistence = std::make_shared<PersistenceService>(persistence);
        deps.settings = &settings;
        WelcomeViewModel model(std::move(deps));
        Shown shown;
        show(f.context().dialogs(), QStringLiteral("WelcomeWizard"), &model, &shown);
        QQuickItem* first = f.waitFor(QStringLiteral("welcomePage0"));
        QQuickItem* second = f.find(QStringLiteral("welcomePage1"));
        QQuickItem* strip = f.find(QStringLiteral("welcomePages"));
        ASSERT_TRUE(first && second && strip);
        const QRectF area = sceneRect(strip);
        EXPECT_NEAR(sceneRect(first).center().x(), area.center().x(), 1);
        EXPECT_EQ(sceneRect(second).center().x() < sceneRect(first).center().x(), direction.rightToLeft);
        EXPECT_TRUE(sceneRect(second).intersects(area)) << "the next page peeks in";

        QQuickItem* tile = childNamed(first, QStringLiteral("featureCardTile"));
        QQuickItem* card = childNamed(first, QStringLiteral("featureCard"));
        ASSERT_TRUE(tile && card);
        EXPECT_EQ(sceneRect(tile).center().x() > sceneRect(card).center().x(), direction.rightToLeft);

        // A drag of half a page towards the next one's side turns to it.
        const QPointF from = area.center();
        const double half = sceneRect(first).width() / 2;
        const QPointF to(from.x() + (direction.rightToLeft ? half : -half), from.y());
        QTest::mousePress(&f.window(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(&f.window(), (from + (to - from) * step / 10.0).toPoint(), 10);
        }
        QTest::mouseRelease(&f.window(), Qt::LeftButton, Qt::NoModifier, to.toPoint(), 10);
        EXPECT_TRUE(runLoopUntil([&] { return model.currentPage() == 1; }, 3s)) << model.currentPage();
        f.context().dialogs()->dismissAll();
        runLoopFor(700ms);
    }
}

// In the dark theme the wizard's button takes the primary container colours; finishing fades
// the wizard out over half a second, easing in and out, so a fifth of the way in it is still
// mostly there.
TEST_F(RightToLeftViewsTest, TheWizardsButtonAndFadeFollowTheBottomBar) {
    Theme& theme = *f.context().theme();
    WelcomePorts deps;
    deps.persistence = std::make_shared<PersistenceService>(persistence);
    deps.settings = &settings;
    WelcomeViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("WelcomeWizard"), &model, &shown);
    QQuickItem* button = f.waitFor(QStringLiteral("welcomePrimary"));
    ASSERT_TRUE(button);
    for (const auto& [mode, fill, label] :
         {std::tuple{AppThemeMode::light, &Theme::primary, &Theme::onPrimary},
          std::tuple{AppThemeMode::dark, &Theme::primaryContainer, &Theme::onPrimaryContainer}}) {
        SCOPED_TRACE(mode == AppThemeMode::dark ? "dark" : "light");
        theme.setMode(mode);
        EXPECT_EQ(button->property("fillColor").value<QColor>(), (theme.*fill)());
        EXPECT_EQ(button->property("labelColor").value<QColor>(), (theme.*label)());
    }
    theme.setMode(AppThemeMode::light);

    QQuickItem* popupItem = button;
    while (popupItem->parentItem() && !popupItem->inherits("QQuickPopupItem")) {
        popupItem = popupItem->parentItem();
    }
    ASSERT_TRUE(popupItem->inherits("QQuickPopupItem"));
    // The host destroys the view once it has closed.
    const QPointer<QQuickItem> wizard(popupItem);
    model.finish();
    ASSERT_TRUE(runLoopUntil([&] { return wizard->opacity() < 1.0; }, 5s)) << "the fade starts";
    QElapsedTimer clock;
    clock.start();
    runLoopUntil([&] { return clock.elapsed() >= 100; }, 1s);
    EXPECT_GT(wizard->opacity(), 0.7) << "a fifth of the way through an ease in and out";
    EXPECT_TRUE(runLoopUntil([&] { return !wizard || !wizard->isVisible(); }, 3s));
    EXPECT_GE(clock.elapsed(), 350) << "half a second in all";
    EXPECT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
}

// A log line's time stands at the line's start and its text beside it, never over it; a line
// longer than the window wraps within it.
TEST_F(RightToLeftViewsTest, NetworkLogLinesWrapBesideTheirTime) {
    f.window().resize(420, 600);
    NetworkLogNotifier log;
    log.appendNetworkLog(QStringLiteral("[TCP] Server started on port 41285"));
    log.appendNetworkLog(
        QStringLiteral("[POWER] Sleep command received from Laptop; this line is long enough "
                       "to wrap onto a second line on a narrow window"));
    for (const Direction& direction : kDirections) {
        SCOPED_TRACE(direction.name);
        f.context().theme()->setLocale(direction.locale);
        NetworkLogPorts deps;
        deps.log = &log;
        deps.settings = &settings;
        deps.persistence = persistence;
        deps.texts = texts();
        deps.confirm = [](QString, QString) { return noAnswer(); };
        deps.executablePath = QStringLiteral("/opt/tavrimex/tavrimex");
        NetworkLogViewModel model(std::move(deps));
        Shown shown;
        show(f.context().dialogs(), QStringLiteral("NetworkLogPage"), &model, &shown);
        ASSERT_TRUE(f.waitFor(QStringLiteral("networkLogClear")));
        int lines = 0;
        for (QQuickItem* line : f.allItems()) {
            if (line->objectName() != QLatin1String("networkLogLine") || !line->isVisible()) {
                continue;
            }
            ++lines;
            QQuickItem* text = childNamed(line, QStringLiteral("networkLogLineText"));
            ASSERT_TRUE(text);
            QQuickItem* time = nullptr;
            for (QQuickItem* child : line->childItems()) {
                if (child != text && child->inherits("QQuickText")) {
                    time = child;
                }
            }
            ASSERT_TRUE(time);
            const QRectF lineRect = sceneRect(line);
            const QRectF timeRect = sceneRect(time);
            const QRectF textRect = sceneRect(text);
            EXPECT_FALSE(timeRect.intersects(textRect)) << "the time overlaps the text";
            EXPECT_EQ(timeRect.center().x() > textRect.center().x(), direction.rightToLeft);
            EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5);
            EXPECT_GE(textRect.left(), lineRect.left() - 0.5);
            EXPECT_LE(textRect.right(), lineRect.right() + 0.5);
            if (text->property("text").toString().contains(QLatin1String("long enough"))) {
                EXPECT_GT(text->property("lineCount").toInt(), 1) << "the long line wraps";
            }
        }
        EXPECT_EQ(lines, 2);
        f.context().dialogs()->dismissAll();
        EXPECT_TRUE(f.waitForNoRoutes());
    }
    f.window().resize(800, 600);
}
