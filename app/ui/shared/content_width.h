#pragma once

namespace tavrimex {

// Pages never stretch their content across a wide window: it stays at most this wide and
// centred, so lines remain readable on a desktop monitor.
inline constexpr double kMaxContentWidth = 500;
// The side padding most pages keep even when the window is narrow.
inline constexpr double kDefaultPageMinimum = 16;

// The system insets a page keeps clear at its two sides (logical pixels).
struct SideInsets {
    double left = 0;
    double right = 0;
};

// The margins left and right of the content and the content's width.
struct ContentBox {
    double left = 0;
    double content = 0;
    double right = 0;

    bool operator==(const ContentBox&) const = default;
};

// The content-width rule: the usable width (available minus the insets, never negative)
// capped at maxWidth, and what is left over split evenly as side margins beside the insets.
ContentBox limitContentWidth(double available, SideInsets insets = {}, double maxWidth = kMaxContentWidth);

// What a page pads at each side: the larger of the limiter's margin and the page's minimum,
// plus the page's extra; the content takes the rest (never negative).
ContentBox pagePadding(double available, SideInsets insets = {}, double minimum = kDefaultPageMinimum,
                       double extra = 0, double maxWidth = kMaxContentWidth);

} // namespace tavrimex
