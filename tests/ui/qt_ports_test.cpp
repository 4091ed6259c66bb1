// The Qt window, screen and tray ports over real Qt objects on the offscreen platform.
#include "async_test.h"
#include "platform/this_platform.h"
#include "ui/qt_screen_port.h"
#include "ui/qt_tray_port.h"
#include "ui/qt_window_port.h"

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Stands in for the host's top-level window: it counts the close events that reach it (the
// host destroys its window on each one).
class HostLikeWindow final : public QWindow {
public:
    int closesSeen = 0;

protected:
    // A filter that swallows the close before it gets here leaves the count at zero. A close that
    // does arrive is counted and still passed on, so QWindow keeps its normal handling.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Close) {
            ++closesSeen;
        }
        return QWindow::event(e);
    }
};

TEST(QtWindowPortTest, TopLevelIsTheViewsParent) {
    HostLikeWindow top;
    QWindow view(&top);
    EXPECT_EQ(QtWindowPort::topLevelOf(&view), &top);
    // A window without a parent is its own top level, and null gives null back.
    EXPECT_EQ(QtWindowPort::topLevelOf(&top), &top);
    EXPECT_EQ(QtWindowPort::topLevelOf(nullptr), nullptr);
}

TEST(QtWindowPortTest, ClosingIsInterceptedUntilTheAppDestroysTheWindow) {
    HostLikeWindow top;
    QtWindowPort port(&top);
    port.showAndFocus();
    ASSERT_TRUE(port.isVisible());
    QSignalSpy closeRequests(&port, &WindowPort::closeRequested);

    port.setPreventClose(true);
    // QWindow::close() delivers a QEvent::Close to the window. For the count to stay 0, the port
    // has to take that event before HostLikeWindow::event() runs.
    top.close(); // the user's close button
    EXPECT_EQ(closeRequests.size(), 1);
    EXPECT_EQ(top.closesSeen, 0) << "the host never sees an intercepted close";

    // Close prevention is still on here, yet destroy() has to get through: the host's count goes
    // from 0 to 1, and no second closeRequested is emitted.
    port.destroy();
    EXPECT_EQ(top.closesSeen, 1) << "destroy hands the close to the host, which ends its loop";
    EXPECT_EQ(closeRequests.size(), 1);
}

TEST(QtWindowPortTest, BoundsShowAndHideFollowTheWindow) {
    HostLikeWindow top;
    QtWindowPort port(&top);
    QSignalSpy moved(&port, &WindowPort::moved);
    QSignalSpy resized(&port, &WindowPort::resized);
    // The size of 820 by 680 lies above the minimum of 400 by 500, so the minimum does not alter
    // it and bounds() can be compared exactly.
    port.setMinimumSize({400, 500});
    port.setSize({820, 680});
    port.setPosition({120, 40});
    port.showAndFocus();
    // Move and resize events arrive through the event loop, so it has to run before the bounds and
    // the spies are read.
    test::runLoopFor(20ms);
    const WindowBounds b = port.bounds();
    EXPECT_EQ(b.size, (WindowSize{820, 680}));
    EXPECT_EQ(b.position, (WindowPoint{120, 40}));
    EXPECT_EQ(top.minimumSize(), QSize(400, 500));
    // How many move and resize events one change causes is up to the platform, so the test asks
    // for at least one of each.
    EXPECT_GT(moved.size(), 0);
    EXPECT_GT(resized.size(), 0);
    port.hide();
    EXPECT_FALSE(port.isVisible());
    port.minimize();
    EXPECT_TRUE(port.isMinimized());
    port.showAndFocus();
    EXPECT_FALSE(port.isMinimized()) << "a minimized window is restored when shown";
    EXPECT_TRUE(port.isVisible());
}

// Fault: the start-up showed the window before its screens were built, black for over half a
// second. A held show only notes the wish (the window counts as shown); the release shows it,
// unless a hide came in between.
TEST(QtWindowPortTest, AHeldShowWaitsForTheRelease) {
    HostLikeWindow top;
    QtWindowPort port(&top);
    port.holdShow();
    port.showAndFocus();
    test::runLoopFor(20ms);
    // The window itself is still hidden while the port already reports it as visible. Code that
    // needs the real state must not take it from the port during a hold.
    EXPECT_FALSE(top.isVisible());
    EXPECT_TRUE(port.isVisible()) << "asked for, so shown as far as the app is concerned";
    port.releaseShow();
    EXPECT_TRUE(top.isVisible());
    port.releaseShow();
    EXPECT_TRUE(top.isVisible()) << "a second release changes nothing";

    // The first port has been released by now, so the case of a hide during the hold needs a port
    // and a window of its own.
    HostLikeWindow hidden;
    QtWindowPort held(&hidden);
    held.holdShow();
    held.showAndFocus();
    held.hide();
    EXPECT_FALSE(held.isVisible());
    held.releaseShow();
    EXPECT_FALSE(hidden.isVisible()) << "the hide after the wish wins";
    held.showAndFocus();
    EXPECT_TRUE(hidden.isVisible()) << "released: a show shows at once";
}

TEST(QtWindowPortTest, AGoneWindowFailsInsteadOfCrashing) {
    auto top = std::make_unique<HostLikeWindow>();
    QtWindowPort port(top.get());
    // The window dies while the port still refers to it. Calls that need the window then throw,
    // whereas isVisible() simply answers false.
    top.reset();
    EXPECT_THROW(port.bounds(), std::runtime_error);
    EXPECT_THROW(port.destroy(), std::runtime_error);
    EXPECT_FALSE(port.isVisible());
}

TEST(QtScreenPortTest, ListsThePrimaryDisplayFirstWithItsVisibleArea) {
    QtScreenPort screens;
    const auto list = screens.displays();
    ASSERT_FALSE(list.empty());
    EXPECT_GT(list.front().size.width, 0);
    ASSERT_TRUE(list.front().visibleSize.has_value());
    // The primary display and the head of the list have to agree, because either may be used to
    // find the main screen.
    EXPECT_EQ(screens.primaryDisplay().size, list.front().size);
}

TEST(QtTrayPortTest, MenuItemsReportTheirKeys) {
    QtTrayPort tray(QStringLiteral("/nonexistent"));
    tray.setMenu({{QStringLiteral("open"), QStringLiteral("Show Tavrimex")},
                  {QStringLiteral("close"), QStringLiteral("Quit")}});
    QSignalSpy clicked(&tray, &TrayPort::menuItemClicked);
    // This stops the test on a wrong count, as the next line indexes the second action.
    ASSERT_EQ(tray.menu()->actions().size(), 2);
    EXPECT_EQ(tray.menu()->actions()[1]->text(), QStringLiteral("Quit"));
    // The result tells whether the key belongs to an item. The unknown key gives false and emits
    // nothing, which is why the spy holds one signal after two calls.
    EXPECT_TRUE(tray.triggerMenuItem(QStringLiteral("close")));
    EXPECT_FALSE(tray.triggerMenuItem(QStringLiteral("other")));
    ASSERT_EQ(clicked.size(), 1);
    // The signal carries the item's key, not its text, so a translated menu still reports the same
    // value.
    EXPECT_EQ(clicked[0][0].toString(), QStringLiteral("close"));

    // Rebuilding replaces the items (a language change).
    tray.setMenu({{QStringLiteral("open"), QStringLiteral("Tavrimex anzeigen")},
                  {QStringLiteral("close"), QStringLiteral("Beenden")}});
    EXPECT_EQ(tray.menu()->actions().size(), 2);
    EXPECT_EQ(tray.menu()->actions()[0]->text(), QStringLiteral("Tavrimex anzeigen"));
}

// Fault: the template image the tray asks for on this platform was not shipped, so the tray
// showed the colour icon of the .ico instead.
TEST(QtTrayPortTest, TheTrayShowsTheShippedTemplateImage) {
    const QString asset = trayIconAsset();
    QtTrayPort tray(QStringLiteral(TAVRIMEX_ASSETS_ROOT));
    tray.setIcon(asset);
    const QIcon icon = tray.icon();
    EXPECT_TRUE(icon.isMask()) << "a template image: the panel may tint it";
    // The mask check above has already run, so it holds for an .ico too. The size and pixel checks
    // below apply to the template image alone.
    if (asset.endsWith(QLatin1String(".ico"))) {
        return; // Windows shows the colour icon
    }
    // The icon must offer exactly this one size. The pixel positions and the count below are
    // worked out for a 36 by 36 picture.
    ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(36, 36)}) << asset.toStdString();
    // This format keeps each pixel as 0xAARRGGBB, so the mask 0xFFFFFF leaves the colour and
    // qAlpha() gives the coverage.
    const QImage image = icon.pixmap(QSize(36, 36)).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            EXPECT_EQ(pixel & 0xFFFFFF, 0u) << "black, its shape in the alpha channel: " << x << "," << y;
            // Only full coverage counts. Softened edge pixels with an alpha below 255 are left
            // out.
            opaque += qAlpha(pixel) == 255 ? 1 : 0;
        }
    }
    // The division is in integers: 1296 / 10 is 129, so at least 130 opaque pixels are needed.
    EXPECT_GT(opaque, 36 * 36 / 10) << "the power symbol";
    EXPECT_EQ(qAlpha(image.pixel(18, 18)), 0) << "inside the ring";
    EXPECT_EQ(qAlpha(image.pixel(0, 35)), 0) << "no square behind it";
}

TEST(QtTrayPortTest, IconWithoutAFileStillShowsAndGoesAway) {
    QtTrayPort tray(QStringLiteral("/nonexistent"));
    EXPECT_FALSE(tray.isShown());
    // The assets root does not exist, so this path cannot be loaded from it.
    tray.setIcon(QStringLiteral("assets/img/menubar-36.png"));
    tray.setToolTip(QStringLiteral("Tavrimex"));
    EXPECT_TRUE(tray.isShown()) << "a drawn fallback icon stands in for a missing file";
    tray.remove();
    EXPECT_FALSE(tray.isShown());
    // After remove() a further change is an error that the caller gets to see, not a silent no-op.
    EXPECT_THROW(tray.setToolTip(QStringLiteral("x")), std::runtime_error);
}

} // namespace
