/*
 * Picks one of three icon files by the pixels needed.
 */
#include "ui/shell/app_icon.h"

#include <cmath>

namespace tavrimex {

QString appIconAsset(double devicePixelRatio) {
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double pixels = ratio * 256;
    if (pixels <= 256) {
        return QStringLiteral("assets/img/app_icon_256.png");
    }
    // A ratio of 1.5 needs 384 pixels and gets the 512 file; 2.5 needs 640, so 1024.
    if (pixels > 512) {
        return QStringLiteral("assets/img/app_icon_1024.png");
    }
    return QStringLiteral("assets/img/app_icon_512.png");
}

} // namespace tavrimex
