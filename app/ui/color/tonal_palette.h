#pragma once

#include "ui/color/cam16.h"

namespace tavrimex {

// The colours of one hue and chroma at every tone: the colour roles of a scheme are tones of
// a handful of these palettes.
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma);
    // The palette through this colour (its hue and chroma).
    static TonalPalette fromArgb(Argb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    // Tone 0 is black and 100 white for every palette.
    Argb tone(double tone) const;

private:
    double m_hue = 0;
    double m_chroma = 0;
};

// The six palettes a Material 3 scheme draws from, derived from key colours by the Material 3
// core palette rules: the primary palette keeps the key's hue with at least chroma 48, the
// secondary is its muted twin, the tertiary turns 60 degrees further, the two neutrals take
// their key's hue at chroma 4 and 8, and the error palette is a fixed red.
struct CorePalettes {
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    static CorePalettes fromKeyColors(Argb primaryKey, Argb neutralKey, Argb neutralVariantKey);
    // Every palette from the one key colour.
    static CorePalettes fromKeyColor(Argb key) { return fromKeyColors(key, key, key); }
};

} // namespace tavrimex
