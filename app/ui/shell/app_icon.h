#pragma once

#include <QString>

namespace tavrimex {

// The app icon file for a 256-logical-pixel image on a screen of this pixel ratio: the
// smallest shipped size that is not scaled up, so the icon stays sharp on high-density
// screens without loading the largest file everywhere. A ratio that is not a positive
// number counts as 1.
QString appIconAsset(double devicePixelRatio);

} // namespace tavrimex
