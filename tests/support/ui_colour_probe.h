#pragma once

// Colour checks for pictures the app drew: a theme role's colour, and closeness per channel.

#include "ui/color/theme_builder.h"

#include <QColor>

#include <cstdlib>

namespace tavrimex::test {

inline QColor role(Brightness brightness, Argb ColorScheme::*member, Argb seed = ThemeBuilder::kDefaultSeed) {
    return QColor::fromRgba(ThemeBuilder(seed).scheme(brightness).*member);
}

inline bool near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace tavrimex::test
