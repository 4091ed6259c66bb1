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
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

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

// A switch from light to dark repaints the page in the frame that brings the light texts:
// no frame shows the new texts on the old page.
TEST_F(PixelTest, ASwitchToDarkRepaintsThePageInTheSameFrameAsItsTexts) {
    Theme& theme = *fixture.context().theme();
    theme.setMode(AppThemeMode::light);
    const QImage light = grab();
    theme.setMode(AppThemeMode::dark);
    test::runLoopFor(30ms);
    EXPECT_EQ(fixture.window().color(), theme.surface());
    const QImage first = fixture.window().grabWindow();
    const QColor before = light.pixelColor(light.width() - 4, light.height() - 4);
    const QColor after = first.pixelColor(first.width() - 4, first.height() - 4);
    EXPECT_LT(after.lightness(), before.lightness() / 2)
        << "still light: " << after.name().toStdString() << " after " << before.name().toStdString();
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
