/*
 * Translates Qt's screens into DisplayInfo records, read afresh on each call. Both public methods
 * share describe for the conversion, and both deal with there being no primary screen.
 */
#include "ui/qt_screen_port.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavrimex {

namespace {

DisplayInfo describe(const QScreen* screen) {
    DisplayInfo info;
    const QRect full = screen->geometry();
    info.size = {double(full.width()), double(full.height())};
    const QRect visible = screen->availableGeometry();
    // An empty available area leaves the visible position and size unset, so callers must check
    // them before use.
    if (!visible.isEmpty()) {
        info.visiblePosition = WindowPoint{double(visible.x()), double(visible.y())};
        info.visibleSize = WindowSize{double(visible.width()), double(visible.height())};
    }
    return info;
}

} // namespace

std::vector<DisplayInfo> QtScreenPort::displays() const {
    std::vector<DisplayInfo> list;
    // The primary display goes first when there is one, and the loop below skips it so that it is
    // not listed twice. With no screens at all the list is empty.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        list.push_back(describe(primary));
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            list.push_back(describe(screen));
        }
    }
    return list;
}

DisplayInfo QtScreenPort::primaryDisplay() const {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        return describe(primary);
    }
    // Without any screen the defaults still give a usable window size.
    return DisplayInfo{{kPreferredWindowWidth, kPreferredWindowHeight}, std::nullopt, std::nullopt};
}

} // namespace tavrimex
