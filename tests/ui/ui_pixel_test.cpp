// What the views look like on a real display with OpenGL: the colours at chosen points of the
// grabbed window, against the theme's roles. Catches views that render blank (a filled button
// white on white) or in the wrong scheme.
#include "async_test.h"
#include "quick_test_support.h"

#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/theme.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include "core/settings/settings_state.h"

#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Colour rounding in the scene graph, never a different role.
constexpr int kTolerance = 6;

::testing::AssertionResult near(QColor actual, QColor expected, const char* what) {
    const int dr = std::abs(actual.red() - expected.red());
    const int dg = std::abs(actual.green() - expected.green());
    const int db = std::abs(actual.blue() - expected.blue());
    if (dr <= kTolerance && dg <= kTolerance && db <= kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << ": got " << actual.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

// The pixel of the grabbed window at a point given in an item's own coordinates.
QColor pixelOf(const QImage& grab, QQuickItem* item, QPointF local) {
    const QPointF scene = item->mapToScene(local);
    const qreal ratio = grab.devicePixelRatio();
    return grab.pixelColor(int(scene.x() * ratio), int(scene.y() * ratio));
}

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fixture.window().rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL)
            << "the pixel checks need the OpenGL scene graph";
    }
    QImage grab() {
        test::runLoopFor(200ms);
        return fixture.window().grabWindow();
    }
    test::QuickWindowFixture fixture;
};

TEST_F(PixelTest, ADarkConfirmDialogShowsItsSurfaceAndAFilledOkButton) {
    Theme& theme = *fixture.context().theme();
    theme.setMode(AppThemeMode::dark);
    const QColor undimmed = grab().pixelColor(4, 4);
    fixture.context().dialogs()->confirmDialog(QStringLiteral("Remove Desk?"), QStringLiteral("Sure?"));
    QQuickItem* background = fixture.waitFor(QStringLiteral("dialogBackground"));
    QQuickItem* ok = fixture.find(QStringLiteral("confirmDialogOk"));
    ASSERT_TRUE(background && ok);
    const QImage image = grab();
    // Inside the frame, left of the title's first letter and below the round corner.
    EXPECT_TRUE(near(pixelOf(image, background, QPointF(8, background->height() / 2)),
                     theme.surfaceContainerHigh(), "dialog background"));
    // The button's fill, inside its rounded end, left of the label.
    EXPECT_TRUE(near(pixelOf(image, ok, QPointF(8, ok->height() / 2)), theme.primary(), "filled OK button"));
    // The scrim behind the dialog darkens the window it covers.
    EXPECT_LT(image.pixelColor(4, 4).lightness(), undimmed.lightness());
    fixture.context().dialogs()->dismissAll();
}

// How far `mixed` has gone from `from` to `to` (0 still there, 1 arrived), on the channel where
// the two differ most.
double shareOfTheWay(QColor from, QColor to, QColor mixed) {
    const int channels[3][3] = {{from.red(), to.red(), mixed.red()},
                                {from.green(), to.green(), mixed.green()},
                                {from.blue(), to.blue(), mixed.blue()}};
    const auto* widest = std::max_element(std::begin(channels), std::end(channels), [](auto& a, auto& b) {
        return std::abs(a[1] - a[0]) < std::abs(b[1] - b[0]);
    });
    return (*widest)[1] == (*widest)[0] ? 1.0
                                        : double((*widest)[2] - (*widest)[0]) / ((*widest)[1] - (*widest)[0]);
}

// The darkest pixel of an item's box: a glyph's ink on a light page.
QPoint inkOf(const QImage& grab, QQuickItem* item) {
    const QRect box =
        item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect() & grab.rect();
    QPoint darkest = box.center();
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (grab.pixelColor(x, y).lightness() < grab.pixelColor(darkest).lightness()) {
                darkest = QPoint(x, y);
            }
        }
    }
    return darkest;
}

// A switch from light to dark fades the whole window at once: a frame of the fade is one blend
// of the old picture and the new one, the same for the page and for a text on it (no frame
// shows the new texts on the old page), and the fade ends on the dark page.
TEST_F(PixelTest, ASwitchToDarkFadesThePageAndItsTextsTogether) {
    Theme& theme = *fixture.context().theme();
    QObject* fade = nullptr;
    for (QQuickItem* item : fixture.allItems()) {
        fade = item->objectName() == QStringLiteral("themeFade") ? item : fade;
    }
    ASSERT_TRUE(fade) << "the window has no theme fade";
    const auto fading = [fade] { return fade->property("running").toBool(); };
    theme.setMode(AppThemeMode::light);
    ASSERT_TRUE(test::runLoopUntil([&] { return !fading(); }, 5s));
    QQuickItem* entry = fixture.find(QStringLiteral("tab_history"));
    ASSERT_TRUE(entry);
    QQuickItem* label = nullptr;
    for (QQuickItem* item : fixture.allItems()) {
        label = !label && item->inherits("QQuickText") && entry->isAncestorOf(item) ? item : label;
    }
    ASSERT_TRUE(label) << "the history entry shows no text";
    const QImage light = grab();
    const QPoint corner(light.width() - 4, light.height() - 4);
    const QPoint ink = inkOf(light, label);

    theme.setMode(AppThemeMode::dark);
    EXPECT_EQ(fixture.window().color(), theme.surface());
    ASSERT_TRUE(fading()) << "the switch did not fade";
    ASSERT_TRUE(test::runLoopUntil([&] { return fade->property("progress").toReal() >= 0.25; }, 5s));
    const qreal progress = fade->property("progress").toReal();
    const QImage middle = fixture.window().grabWindow();
    ASSERT_TRUE(test::runLoopUntil([&] { return !fading(); }, 5s)) << "the fade does not end";
    const QImage dark = grab();

    EXPECT_LT(dark.pixelColor(corner).lightness(), light.pixelColor(corner).lightness() / 2)
        << "the page is not dark after the fade";
    EXPECT_GT(dark.pixelColor(ink).lightness(), light.pixelColor(ink).lightness() + 64)
        << "the text is not light after the fade";
    // The blend is only told apart from either end well inside the fade.
    ASSERT_LT(progress, 0.9) << "the fade passed its middle in one step";
    const double page =
        shareOfTheWay(light.pixelColor(corner), dark.pixelColor(corner), middle.pixelColor(corner));
    const double text = shareOfTheWay(light.pixelColor(ink), dark.pixelColor(ink), middle.pixelColor(ink));
    EXPECT_NEAR(page, progress, 0.05) << "the page is not where the fade is";
    EXPECT_NEAR(text, progress, 0.05) << "the text is not where the fade is";
}

TEST_F(PixelTest, ALightSheetButtonIsFilledWithPrimaryAndADestructiveOneWithError) {
    Theme& theme = *fixture.context().theme();
    theme.setMode(AppThemeMode::light);
    for (const bool destructive : {false, true}) {
        SCOPED_TRACE(destructive ? "destructive" : "plain");
        fixture.context().dialogs()->confirmSheet(QStringLiteral("Pair with Desk?"), std::nullopt,
                                                  QStringLiteral("Send Pairing Request"), destructive);
        QQuickItem* button = fixture.waitFor(QStringLiteral("confirmSheetButton"));
        QQuickItem* body = fixture.find(QStringLiteral("sheetBody"));
        ASSERT_TRUE(button && body);
        const QImage image = grab();
        EXPECT_TRUE(near(pixelOf(image, button, QPointF(8, button->height() / 2)),
                         destructive ? theme.error() : theme.primary(), "sheet button"));
        EXPECT_TRUE(near(pixelOf(image, body, QPointF(4, body->height() - 4)),
                         destructive ? theme.errorContainer() : theme.surfaceContainer(), "sheet body"));
        fixture.context().dialogs()->dismissAll();
        ASSERT_TRUE(fixture.waitForNoRoutes());
    }
}

TEST_F(PixelTest, TheErrorToastIsFilledWithTheErrorColourAndReplacedByAnInfoToast) {
    Theme& theme = *fixture.context().theme();
    theme.setMode(AppThemeMode::light);
    fixture.context().toasts()->showErrorToast(QStringLiteral("Restart failed: the device did not answer"));
    QQuickItem* background = fixture.waitFor(QStringLiteral("toastBackground"));
    QQuickItem* text = fixture.find(QStringLiteral("toastText"));
    ASSERT_TRUE(background && text);
    QImage image = grab();
    EXPECT_TRUE(near(pixelOf(image, background, QPointF(4, 4)), theme.error(), "error toast"));
    // Its text is drawn in the on-error colour: some pixel of the text's box has it.
    bool inked = false;
    for (int x = 0; x < int(text->width()) && !inked; ++x) {
        for (int y = 0; y < int(text->height()) && !inked; ++y) {
            inked = near(pixelOf(image, text, QPointF(x, y)), theme.onError(), "text");
        }
    }
    EXPECT_TRUE(inked) << "no pixel of the toast text in the on-error colour";

    fixture.context().toasts()->showInfoToast(QStringLiteral("Sent"));
    image = grab();
    EXPECT_TRUE(near(pixelOf(image, background, QPointF(4, 4)), theme.inverseSurface(), "info toast"));
}

// A toast shown while a sheet is open sits beside it above the dim: its fill is the plain
// error colour, not the dimmed one, and the sheet's button keeps its own fill.
TEST_F(PixelTest, AToastBesideAnOpenSheetIsDrawnAboveTheDim) {
    Theme& theme = *fixture.context().theme();
    theme.setMode(AppThemeMode::light);
    fixture.context().dialogs()->confirmSheet(QStringLiteral("Restart the server?"), std::nullopt,
                                              QStringLiteral("Restart Server"), false);
    QQuickItem* button = fixture.waitFor(QStringLiteral("confirmSheetButton"));
    ASSERT_TRUE(button);
    fixture.context().toasts()->showErrorToast(QStringLiteral("cannot listen on port 41285"));
    QQuickItem* background = fixture.waitFor(QStringLiteral("toastBackground"));
    ASSERT_TRUE(background);
    const QImage image = grab();
    EXPECT_TRUE(near(pixelOf(image, background, QPointF(4, 4)), theme.error(), "toast beside the sheet"));
    EXPECT_TRUE(
        near(pixelOf(image, button, QPointF(8, button->height() / 2)), theme.primary(), "sheet button"));
    fixture.context().dialogs()->dismissAll();
    fixture.context().toasts()->close();
    ASSERT_TRUE(fixture.waitForNoRoutes());
}

} // namespace

// Sets the theme and waits until its fade has ended: a grab during it sees the old picture.
void switchTheme(test::QuickWindowFixture& fixture, AppThemeMode mode) {
    fixture.context().theme()->setMode(mode);
    test::runLoopUntil(
        [&] {
            for (QQuickItem* item : fixture.allItems()) {
                if (item->objectName() == QStringLiteral("themeFade") && item->property("running").toBool()) {
                    return false;
                }
            }
            return true;
        },
        5s);
}

// The largest difference of one channel between two grabs over a box of the scene.
int widestDifference(const QImage& a, const QImage& b, const QRect& box) {
    int widest = 0;
    const QRect inside = box & a.rect() & b.rect();
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            widest = std::max({widest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                               std::abs(p.blue() - q.blue())});
        }
    }
    return widest;
}

// A raised card's picture is drawn only around the opaque fills of its inside: the card looks
// as its whole picture stretched by a BorderImage without the fills does, in both themes,
// wide and narrow, also between pixels, where the picture is sampled between its texels, and
// again after its colours change in place (a reused tile, a device coming online).
TEST_F(PixelTest, ARaisedCardLooksAsItsWholePictureDoes) {
    QQmlComponent component(&fixture.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/DeviceTile.qml")));
    QQmlComponent wholePicture(&fixture.engine());
    wholePicture.setData(
        QByteArrayLiteral("import QtQuick\n"
                          "BorderImage { property real l; property real r; property real t;\n"
                          "  property real b; border { left: l; right: r; top: t; bottom: b } }\n"),
        QUrl(QStringLiteral("qrc:/test/WholePicture.qml")));
    for (const AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        switchTheme(fixture, mode);
        for (const QRectF& place :
             {QRectF(40, 60, 500, 111), QRectF(40.5, 60.5, 388, 96), QRectF(41.25, 60.75, 160, 92)}) {
            SCOPED_TRACE(::testing::Message()
                         << (mode == AppThemeMode::dark ? "dark " : "light ") << place.x() << "," << place.y()
                         << " " << place.width() << "x" << place.height());
            std::unique_ptr<QObject> object(component.createWithInitialProperties(
                {{QStringLiteral("title"), QStringLiteral("Desk")}, {QStringLiteral("accentCard"), true}}));
            ASSERT_TRUE(object) << component.errorString().toStdString();
            auto* tile = qobject_cast<QQuickItem*>(object.get());
            tile->setParentItem(fixture.window().contentItem());
            tile->setZ(100);
            tile->setPosition(place.topLeft());
            tile->setSize(place.size());
            std::vector<QQuickItem*> fills;
            QQuickItem* edges = nullptr;
            QQuickItem* picture = nullptr;
            for (QQuickItem* item : fixture.allItems()) {
                if (!tile->isAncestorOf(item)) {
                    continue;
                }
                if (item->objectName() == QStringLiteral("deviceCardInside")) {
                    fills.push_back(item);
                } else if (item->objectName() == QStringLiteral("deviceCardRaised")) {
                    edges = item;
                } else if (item->objectName() == QStringLiteral("deviceCardPicture")) {
                    picture = item;
                }
            }
            ASSERT_EQ(fills.size(), 2u);
            ASSERT_TRUE(edges && picture);
            for (const bool accent : {true, false}) {
                SCOPED_TRACE(accent ? "accent" : "plain");
                tile->setProperty("accentCard", accent);
                for (QQuickItem* item : fills) {
                    item->setVisible(true);
                }
                edges->setVisible(true);
                const QImage with = grab();
                std::unique_ptr<QObject> whole(wholePicture.createWithInitialProperties(
                    {{QStringLiteral("source"), picture->property("source")},
                     {QStringLiteral("l"), edges->property("borderLeft")},
                     {QStringLiteral("r"), edges->property("borderRight")},
                     {QStringLiteral("t"), edges->property("borderTop")},
                     {QStringLiteral("b"), edges->property("borderBottom")}}));
                ASSERT_TRUE(whole) << wholePicture.errorString().toStdString();
                auto* border = qobject_cast<QQuickItem*>(whole.get());
                border->setParentItem(edges->parentItem());
                border->stackBefore(edges);
                border->setPosition(edges->position());
                border->setSize(edges->size());
                edges->setVisible(false);
                for (QQuickItem* item : fills) {
                    item->setVisible(false);
                }
                const QImage without = grab();
                // The card with its shadow, a pixel more on every side.
                const QRect box = place.adjusted(-5, -2, 5, 8).toAlignedRect();
                EXPECT_LE(widestDifference(with, without, box), 2);
                // Its fill is the card's own colour.
                EXPECT_TRUE(near(pixelOf(with, tile, QPointF(place.width() / 2, 6)),
                                 tile->property("cardColor").value<QColor>(), "the card's inside"));
            }
        }
    }
}

// The background gradient is drawn composed over the surface it lies on: it looks as its faint
// stops drawn over the surface do, in both themes.
TEST_F(PixelTest, TheBackgroundGradientLooksAsItsStopsOverTheSurface) {
    QQmlComponent component(&fixture.engine());
    component.setData(
        QByteArrayLiteral(
            "import QtQuick\nimport Tavrimex.Ui\n"
            "Item { width: 400; height: 300; z: 100\n"
            "  AppBackground { objectName: 'composed'; width: 200; height: 300 }\n"
            "  Rectangle { x: 200; width: 200; height: 300; color: Theme.surface; clip: true\n"
            "    Rectangle { id: faint; x: (200 - width) / 2; y: (300 - height) / 2\n"
            "      width: Math.ceil(Math.sqrt(200 * 200 + 300 * 300)); height: width\n"
            "      rotation: Theme.rightToLeft ? 15 : -15\n"
            "      function along(p) { return ((width - 300) / 2 + p * 300) / width }\n"
            "      gradient: Gradient {\n"
            "        GradientStop { position: faint.along(0); color: Theme.alpha(Theme.primary, 0.10) }\n"
            "        GradientStop { position: faint.along(0.32); color: Theme.alpha(Theme.surface, "
            "Theme.dark ? 0.06 : 0.04) }\n"
            "        GradientStop { position: faint.along(1); color: Theme.alpha(Theme.secondary, "
            "Theme.dark ? 0.03 : 0.02) } } } } }\n"),
        QUrl(QStringLiteral("qrc:/test/Backgrounds.qml")));
    for (const AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        switchTheme(fixture, mode);
        SCOPED_TRACE(mode == AppThemeMode::dark ? "dark" : "light");
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        auto* both = qobject_cast<QQuickItem*>(object.get());
        both->setParentItem(fixture.window().contentItem());
        const QImage image = grab();
        const QPointF origin = both->mapToScene(QPointF(0, 0));
        int widest = 0;
        for (int y = 0; y < 300; y += 7) {
            for (int x = 0; x < 200; x += 7) {
                const QColor p = image.pixelColor(int(origin.x()) + x, int(origin.y()) + y);
                const QColor q = image.pixelColor(int(origin.x()) + 200 + x, int(origin.y()) + y);
                widest = std::max({widest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                   std::abs(p.blue() - q.blue())});
            }
        }
        EXPECT_LE(widest, 3);
    }
}
