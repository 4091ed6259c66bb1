#pragma once

#include <array>
#include <cstdint>

namespace tavrimex {

// A colour as 0xAARRGGBB, the form settings store and QML receives.
using Argb = std::uint32_t;

// sRGB, CIE XYZ and CIE L* conversions the colour appearance model is built on. Linear RGB
// and XYZ are on the 0 to 100 scale (Y = 100 is the white of the display).
namespace colorspace {

using Vec3 = std::array<double, 3>;

constexpr int redOf(Argb argb) {
    return static_cast<int>((argb >> 16) & 0xFF);
}
constexpr int greenOf(Argb argb) {
    return static_cast<int>((argb >> 8) & 0xFF);
}
constexpr int blueOf(Argb argb) {
    return static_cast<int>(argb & 0xFF);
}
constexpr Argb argbFromRgb(int red, int green, int blue) {
    return 0xFF000000u | (static_cast<Argb>(red & 0xFF) << 16) | (static_cast<Argb>(green & 0xFF) << 8) |
           static_cast<Argb>(blue & 0xFF);
}

// One 8-bit sRGB channel to linear light (0..100), and back with rounding and clamping.
double linearized(int component);
int delinearized(double linear);

Vec3 linearRgbFromArgb(Argb argb);
Argb argbFromLinearRgb(const Vec3& linear);
Vec3 xyzFromLinearRgb(const Vec3& linear);
Vec3 linearRgbFromXyz(const Vec3& xyz);
Vec3 xyzFromArgb(Argb argb);

// The luminance weights of linear sRGB: the Y row of the sRGB to XYZ matrix.
constexpr Vec3 kLuminanceWeights{0.2126, 0.7152, 0.0722};

double lstarFromY(double y);
double yFromLstar(double lstar);
double lstarFromArgb(Argb argb);
// The grey of that lightness.
Argb argbFromLstar(double lstar);

// An angle in degrees brought into [0, 360).
double sanitizedDegrees(double degrees);

} // namespace colorspace

// The surround and adaptation a colour is seen in (CAM16). `standard()` is the one every HCT
// colour is defined under: D65 white, an adapting field of L* 50 grey at 200/pi cd/m2, an
// average surround and no discounting of the illuminant.
struct ViewingConditions {
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    colorspace::Vec3 rgbD{};
    double fl = 0;
    double flRoot = 0;
    double z = 0;

    static ViewingConditions make(const colorspace::Vec3& whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);
    static const ViewingConditions& standard();
};

// The CAM16 correlates HCT needs: hue angle in degrees [0, 360), chroma and lightness J.
struct Cam16 {
    double hue = 0;
    double chroma = 0;
    double j = 0;

    static Cam16 fromXyz(const colorspace::Vec3& xyz,
                         const ViewingConditions& conditions = ViewingConditions::standard());
    static Cam16 fromArgb(Argb argb, const ViewingConditions& conditions = ViewingConditions::standard());
    // Inverse model. The result can lie outside the sRGB gamut.
    static colorspace::Vec3 xyzFromJch(double j, double chroma, double hue,
                                       const ViewingConditions& conditions = ViewingConditions::standard());
};

} // namespace tavrimex
