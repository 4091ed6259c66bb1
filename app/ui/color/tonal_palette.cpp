/*
 * Derives the core palettes from key colours and answers for the colour of a palette at a given
 * tone. A palette stores only hue and chroma; each tone is solved on request through solveHct, so
 * a key colour's own tone is dropped.
 */
#include "ui/color/tonal_palette.h"

#include <algorithm>
#include <cmath>

#include "ui/color/hct.h"

namespace tavrimex {
namespace {

using colorspace::sanitizedDegrees;

constexpr double kMinPrimaryChroma = 48.0;
constexpr double kSecondaryChroma = 16.0;
constexpr double kTertiaryChroma = 24.0;
constexpr double kTertiaryHueShift = 60.0;
constexpr double kNeutralChroma = 4.0;
constexpr double kNeutralVariantChroma = 8.0;
constexpr double kErrorHue = 25.0;
constexpr double kErrorChroma = 84.0;

// Yellows keep so much chroma near white that their tone 99 reads as cream rather than as a
// near-white surface; there the tone is the mean of tones 98 and 100 instead.
constexpr double kYellowHueStart = 105.0;
constexpr double kYellowHueEnd = 125.0;
constexpr double kSoftenedTone = 99.0;

bool isYellow(double hue) {
    return hue >= kYellowHueStart && hue < kYellowHueEnd;
}

// Channel-wise mean, halves rounded up.
Argb meanArgb(Argb first, Argb second) {
    // The sum is taken in int, so two full channels do not overflow: (255 + 255 + 1) / 2 = 255,
    // and 250 with 255 gives 253.
    const auto mean = [](int a, int b) { return (a + b + 1) / 2; };
    return colorspace::argbFromRgb(mean(colorspace::redOf(first), colorspace::redOf(second)),
                                   mean(colorspace::greenOf(first), colorspace::greenOf(second)),
                                   mean(colorspace::blueOf(first), colorspace::blueOf(second)));
}

} // namespace

// The hue may arrive past a full turn, as a tertiary of 330 + 60 = 390 does, and is normalised
// here because isYellow compares plain degrees. The chroma stays as asked, even where some tones
// cannot reach it.
TonalPalette::TonalPalette(double hue, double chroma) : m_hue(sanitizedDegrees(hue)), m_chroma(chroma) {}

TonalPalette TonalPalette::fromArgb(Argb argb) {
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

Argb TonalPalette::tone(double tone) const {
    // The exact comparison works because callers pass the literal 99; a tone of 98.9 is solved
    // directly.
    if (tone == kSoftenedTone && isYellow(m_hue)) {
        return meanArgb(solveHct(m_hue, m_chroma, 98.0), solveHct(m_hue, m_chroma, 100.0));
    }
    return solveHct(m_hue, m_chroma, tone);
}

// Only the primary palette depends on its key's chroma: 30 is raised to 48, while 70 stays 70. The
// error palette ignores the keys.
CorePalettes CorePalettes::fromKeyColors(Argb primaryKey, Argb neutralKey, Argb neutralVariantKey) {
    const Hct primary = Hct::fromArgb(primaryKey);
    const double neutralHue = Hct::fromArgb(neutralKey).hue();
    const double neutralVariantHue = Hct::fromArgb(neutralVariantKey).hue();
    return CorePalettes{
        .primary = TonalPalette(primary.hue(), std::max(kMinPrimaryChroma, primary.chroma())),
        .secondary = TonalPalette(primary.hue(), kSecondaryChroma),
        .tertiary = TonalPalette(primary.hue() + kTertiaryHueShift, kTertiaryChroma),
        .neutral = TonalPalette(neutralHue, kNeutralChroma),
        .neutralVariant = TonalPalette(neutralVariantHue, kNeutralVariantChroma),
        .error = TonalPalette(kErrorHue, kErrorChroma),
    };
}

} // namespace tavrimex
