/*
 * Splits a page's width into margins and content: a capped width is centred between the insets,
 * then the page's own minimum and extra are applied.
 */
#include "ui/shared/content_width.h"

#include <algorithm>

namespace tavrimex {

ContentBox limitContentWidth(double available, SideInsets insets, double maxWidth) {
    const double usable = std::max(0.0, available - insets.left - insets.right);
    const double content = std::min(usable, maxWidth);
    const double side = std::max(0.0, usable - content) / 2;
    return ContentBox{insets.left + side, content, insets.right + side};
}

ContentBox pagePadding(double available, SideInsets insets, double minimum, double extra, double maxWidth) {
    const ContentBox limits = limitContentWidth(available, insets, maxWidth);
    // With the defaults, 1000 gives margins of 250; at 400 the limiter's margin is 0, so 16 wins
    // and 368 remains.
    const double left = std::max(limits.left, minimum) + extra;
    const double right = std::max(limits.right, minimum) + extra;
    return ContentBox{left, std::max(0.0, available - left - right), right};
}

} // namespace tavrimex
