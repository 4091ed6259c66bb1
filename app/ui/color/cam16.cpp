/*
 * Converts colours between sRGB, XYZ, L* and the CAM16 appearance model in both directions. The
 * forward path decodes ARGB to linear light, goes through XYZ into cone responses, adapts and
 * compresses those for the viewing conditions, and derives hue, chroma and J. The inverse path
 * undoes these steps in reverse order and yields XYZ without clamping. Both directions must use
 * the same ViewingConditions, whose derived factors are computed once by make, or a round trip
 * will not return the original colour.
 */
#include "ui/color/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrimex {
namespace colorspace {
namespace {

using Mat3 = std::array<Vec3, 3>;

// Divides the adjugate by the determinant, so the matrix must not be singular. Both uses are
// constant expressions, where a zero determinant would stop compilation.
constexpr Mat3 inverse(const Mat3& m) {
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return Mat3{Vec3{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
                Vec3{(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
                Vec3{(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
}

constexpr Vec3 multiply(const Mat3& m, const Vec3& v) {
    return Vec3{m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Linear sRGB to XYZ for the D65 white below (X and Z rows to eight places, Y as Rec. 709
// gives it), so that white maps exactly onto the white point of the viewing conditions.
constexpr Mat3 kSrgbToXyz{Vec3{0.41233895, 0.35762064, 0.18051042}, kLuminanceWeights,
                          Vec3{0.01932141, 0.11916382, 0.95034478}};
// Derived rather than typed in, so that it undoes kSrgbToXyz to within double rounding.
constexpr Mat3 kXyzToSrgb = inverse(kSrgbToXyz);

// CIE L*a*b*'s cube-root segment and its linear segment near black.
constexpr double kLabEpsilon = 216.0 / 24389.0;
// The two segments meet at kLabEpsilon: kappa times epsilon is 8, and (8 + 16) / 116 equals 6/29,
// which is also the cube root of epsilon.
constexpr double kLabKappa = 24389.0 / 27.0;

double labF(double t) {
    return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0;
}

double labInverseF(double ft) {
    // Cubing first allows the same threshold as in labF, so each value goes back through the
    // segment it came from.
    const double ft3 = ft * ft * ft;
    return ft3 > kLabEpsilon ? ft3 : (116.0 * ft - 16.0) / kLabKappa;
}

} // namespace

double linearized(int component) {
    const double normalized = component / 255.0;
    // Dark channels use the straight segment: 10 / 255 is about 0.039 and stays here, while 11 /
    // 255 is about 0.043 and takes the power curve.
    if (normalized <= 0.040449936) {
        return normalized / 12.92 * 100.0;
    }
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linear) {
    const double normalized = linear / 100.0;
    // Negative light from out-of-gamut colours takes the linear branch, which avoids a fractional
    // power of a negative number; the clamp then makes it 0.
    const double encoded =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::round(encoded * 255.0)), 0, 255);
}

Vec3 linearRgbFromArgb(Argb argb) {
    return Vec3{linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))};
}

// Alpha is not carried through the conversions; argbFromRgb makes the result opaque.
Argb argbFromLinearRgb(const Vec3& linear) {
    return argbFromRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

Vec3 xyzFromLinearRgb(const Vec3& linear) {
    return multiply(kSrgbToXyz, linear);
}
Vec3 linearRgbFromXyz(const Vec3& xyz) {
    return multiply(kXyzToSrgb, xyz);
}
Vec3 xyzFromArgb(Argb argb) {
    return xyzFromLinearRgb(linearRgbFromArgb(argb));
}

double lstarFromY(double y) {
    return 116.0 * labF(y / 100.0) - 16.0;
}
double yFromLstar(double lstar) {
    return 100.0 * labInverseF((lstar + 16.0) / 116.0);
}
double lstarFromArgb(Argb argb) {
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar) {
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double sanitizedDegrees(double degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 and needs the turn added below to become
    // 330, while 750 becomes 30.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

} // namespace colorspace

namespace {

using colorspace::sanitizedDegrees;
using colorspace::Vec3;

// CAM16's cone space (Li et al., 2017) and its inverse.
constexpr std::array<Vec3, 3> kXyzToCam16Rgb{Vec3{0.401288, 0.650173, -0.051461},
                                             Vec3{-0.250268, 1.204414, 0.045854},
                                             Vec3{-0.002079, 0.048952, 0.953127}};
constexpr std::array<Vec3, 3> kCam16RgbToXyz = colorspace::inverse(kXyzToCam16Rgb);

constexpr Vec3 kD65{95.047, 100.0, 108.883};

double lerp(double from, double to, double amount) {
    return from + (to - from) * amount;
}

// The eccentricity factor of the hue; hues below the unique-red anchor wrap round.
double eccentricity(double hueDegrees) {
    const double huePrime = hueDegrees < 20.14 ? hueDegrees + 360.0 : hueDegrees;
    // The cosine lies between -1 and 1, so the factor stays between 0.7 and 1.2 and cannot reduce
    // the chroma scale to zero.
    return 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
}

// Compresses the magnitude towards a limit of 400 and then restores the sign, since a fractional
// power of a negative component would be not-a-number.
double adaptedResponse(double component, double fl) {
    const double factor = std::pow(fl * std::abs(component) / 100.0, 0.42);
    return std::copysign(400.0 * factor / (factor + 27.13), component);
}

double unadaptedResponse(double adapted, double fl) {
    // Solves the compression for its input. Magnitudes above 400, which the forward step cannot
    // produce, would make the ratio negative, so it is held at 0 before the power.
    const double base = std::max(0.0, 27.13 * std::abs(adapted) / (400.0 - std::abs(adapted)));
    return std::copysign(100.0 / fl * std::pow(base, 1.0 / 0.42), adapted);
}

} // namespace

ViewingConditions ViewingConditions::make(const Vec3& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround,
                                          bool discountingIlluminant) {
    // A background of L* 0 would make n zero, and nbb divides by a power of n.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const Vec3 rgbW = colorspace::multiply(kXyzToCam16Rgb, whitePoint);
    const double f = 0.8 + surround / 10.0;
    ViewingConditions vc;
    // Interpolates between the surround constants: a surround of 2 gives f = 1.0 and c = 0.69, and
    // a surround of 0 gives f = 0.8 and c = 0.525.
    vc.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    vc.nc = f;
    const double degree =
        discountingIlluminant
            ? 1.0
            : std::clamp(f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
    for (int i = 0; i < 3; ++i) {
        // Full adaptation (degree 1) scales the white's cone response to 100 in each channel;
        // degree 0 leaves a factor of 1, which changes nothing.
        vc.rgbD[i] = degree * (100.0 / rgbW[i]) + 1.0 - degree;
    }
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.flRoot = std::pow(vc.fl, 0.25);
    vc.n = colorspace::yFromLstar(backgroundLstar) / whitePoint[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        rgbA[i] = adaptedResponse(vc.rgbD[i] * rgbW[i], vc.fl);
    }
    // This is the achromatic response of the white itself, with the same weights as p2 in fromXyz,
    // so that the white comes out at J = 100.
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
}

const ViewingConditions& ViewingConditions::standard() {
    // Built on first use and then shared, so callers in other static initialisers also get
    // finished values. The adapting luminance works out at about 11.73, from 63.66 times a Y of
    // 18.42 over 100.
    static const ViewingConditions conditions =
        make(kD65, 200.0 / std::numbers::pi * colorspace::yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return conditions;
}

Cam16 Cam16::fromXyz(const Vec3& xyz, const ViewingConditions& vc) {
    const Vec3 rgbT = colorspace::multiply(kXyzToCam16Rgb, xyz);
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        rgbA[i] = adaptedResponse(vc.rgbD[i] * rgbT[i], vc.fl);
    }
    // The adapted responses become two opponent axes: a for red against green, b for yellow
    // against blue. Their angle is the hue and their length feeds the chroma.
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;

    Cam16 cam;
    cam.hue = sanitizedDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double achromatic = p2 * vc.nbb;
    cam.j = 100.0 * std::pow(achromatic / vc.aw, vc.c * vc.z);
    const double p1 = 50000.0 / 13.0 * eccentricity(cam.hue) * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    cam.chroma = alpha * std::sqrt(cam.j / 100.0);
    return cam;
}

Cam16 Cam16::fromArgb(Argb argb, const ViewingConditions& conditions) {
    return fromXyz(colorspace::xyzFromArgb(argb), conditions);
}

// Solves the forward model's a, b and achromatic response for J, C and h: with t from C and
// p2 from J, the opponent magnitude gamma follows from t's definition in the forward model.
Vec3 Cam16::xyzFromJch(double j, double chroma, double hue, const ViewingConditions& vc) {
    // Black has no defined chroma scale and would divide by zero here. A zero alpha makes t and
    // gamma zero, which leaves a neutral colour.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hueRadians = hue * std::numbers::pi / 180.0;
    // The exponent is the reciprocal of the c times z used for J in fromXyz; changing one requires
    // changing the other.
    const double achromatic = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eccentricity(sanitizedDegrees(hue)) * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = achromatic / vc.nbb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // Inverts the three linear equations for p2, a and b in fromXyz. With a and b zero, all three
    // responses equal 460 / 1403 of p2, a neutral grey.
    const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                    (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                    (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 rgbF{};
    for (int i = 0; i < 3; ++i) {
        // Compression is undone before the adaptation factor, because fromXyz applied the factor
        // first.
        rgbF[i] = unadaptedResponse(rgbA[i], vc.fl) / vc.rgbD[i];
    }
    return colorspace::multiply(kCam16RgbToXyz, rgbF);
}

} // namespace tavrimex
