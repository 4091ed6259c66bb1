#pragma once

#include "ui/color/cam16.h"

namespace tavrimex {

// A colour as hue (CAM16 hue angle, degrees in [0, 360)), chroma (CAM16 chroma) and tone
// (CIE L*, 0 black to 100 white). Tone alone decides contrast, so two colours with tones far
// enough apart are legible on each other whatever their hues. Every Hct holds a real sRGB
// colour: asking for more chroma than the gamut has at that hue and tone gives the most there is.
class Hct {
public:
    static Hct fromArgb(Argb argb);
    // The sRGB colour with this hue and tone and the chroma nearest to the one asked for.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    Argb toArgb() const { return m_argb; }

private:
    explicit Hct(Argb argb);

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    Argb m_argb = 0;
};

// The solver behind Hct::from, for callers that want only the colour.
Argb solveHct(double hue, double chroma, double tone);

} // namespace tavrimex
