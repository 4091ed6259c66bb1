#include "ui/color/hct.h"

#include <cmath>
#include <optional>

namespace tavrimex {
namespace {

using colorspace::sanitizedDegrees;

using colorspace::Vec3;

// Tones this close to black or white have no room for chroma.
constexpr double kToneEpsilon = 0.0001;
constexpr double kChromaEpsilon = 0.0001;
// Bisection steps: each halves the interval, so 64 reach the limits of a double.
constexpr int kBisectionSteps = 64;
// How far J may be pushed to reach a target luminance; anything beyond is far out of gamut.
constexpr double kMaxJ = 200.0;
// Slack for rounding when deciding whether linear RGB lies in the unit cube (0..100).
constexpr double kGamutSlack = 1e-9;

// Counter-clockwise distance from `from` to `to`, in [0, 360).
double hueDistance(double from, double to) {
    return sanitizedDegrees(to - from);
}

bool inGamut(const Vec3& linear) {
    for (double component : linear) {
        if (component < -kGamutSlack || component > 100.0 + kGamutSlack) {
            return false;
        }
    }
    return true;
}

double luminanceAt(double j, double chroma, double hue) {
    return Cam16::xyzFromJch(j, chroma, hue)[1];
}

// For a fixed hue and chroma, luminance rises with J: bisect J for the target luminance and
// accept the result only if it is a displayable colour.
std::optional<Vec3> inGamutSolution(double hue, double chroma, double y) {
    double low = 0.0;
    double high = 100.0;
    while (luminanceAt(high, chroma, hue) < y) {
        if (high >= kMaxJ) {
            return std::nullopt;
        }
        low = high;
        high = std::min(kMaxJ, high * 1.5);
    }
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (low + high) / 2.0;
        (luminanceAt(mid, chroma, hue) < y ? low : high) = mid;
    }
    const Vec3 linear = colorspace::linearRgbFromXyz(Cam16::xyzFromJch((low + high) / 2.0, chroma, hue));
    if (!inGamut(linear)) {
        return std::nullopt;
    }
    return linear;
}

double hueOfLinearRgb(const Vec3& linear) {
    return Cam16::fromXyz(colorspace::xyzFromLinearRgb(linear)).hue;
}

Vec3 lerp(const Vec3& from, const Vec3& to, double amount) {
    return Vec3{from[0] + (to[0] - from[0]) * amount, from[1] + (to[1] - from[1]) * amount,
                from[2] + (to[2] - from[2]) * amount};
}

// The most chromatic colour of a hue at a luminance lies on the sRGB cube's surface: the plane
// of constant luminance cuts the cube in a convex polygon, around which the CAM16 hue turns
// once. Find the two corners of the polygon that bracket the hue, then bisect the edge between
// them for it. Close to white and black the polygon shrinks round a colour that CAM16 itself
// sees as tinted, and some hues occur nowhere on it; the bisection then ends on the lower
// corner, which still has the tone asked for.
Vec3 gamutEdgeSolution(double hue, double y) {
    const Vec3& weights = colorspace::kLuminanceWeights;
    Vec3 left{};
    Vec3 right{};
    double leftHue = 0;
    double leftDistance = 361.0;
    double rightDistance = 361.0;
    for (int axis = 0; axis < 3; ++axis) {
        const int first = (axis + 1) % 3;
        const int second = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            Vec3 vertex{};
            vertex[first] = (corner & 1) ? 100.0 : 0.0;
            vertex[second] = (corner & 2) ? 100.0 : 0.0;
            const double rest = y - weights[first] * vertex[first] - weights[second] * vertex[second];
            vertex[axis] = rest / weights[axis];
            if (vertex[axis] < 0.0 || vertex[axis] > 100.0) {
                continue;
            }
            const double vertexHue = hueOfLinearRgb(vertex);
            if (const double below = hueDistance(vertexHue, hue); below < leftDistance) {
                leftDistance = below;
                left = vertex;
                leftHue = vertexHue;
            }
            if (const double above = hueDistance(hue, vertexHue); above < rightDistance) {
                rightDistance = above;
                right = vertex;
            }
        }
    }
    const double targetTurn = hueDistance(leftHue, hue);
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (low + high) / 2.0;
        const double turn = hueDistance(leftHue, hueOfLinearRgb(lerp(left, right, mid)));
        (turn < targetTurn ? low : high) = mid;
    }
    return lerp(left, right, (low + high) / 2.0);
}

} // namespace

Argb solveHct(double hue, double chroma, double tone) {
    // Not-a-number would survive to the final float-to-int conversion; give a defined colour.
    if (!std::isfinite(tone)) {
        tone = 0.0;
    }
    if (!std::isfinite(hue) || !std::isfinite(chroma)) {
        chroma = 0.0;
    }
    if (chroma < kChromaEpsilon || tone < kToneEpsilon || tone > 100.0 - kToneEpsilon) {
        return colorspace::argbFromLstar(tone);
    }
    hue = sanitizedDegrees(hue);
    const double y = colorspace::yFromLstar(tone);
    if (const std::optional<Vec3> linear = inGamutSolution(hue, chroma, y)) {
        return colorspace::argbFromLinearRgb(*linear);
    }
    return colorspace::argbFromLinearRgb(gamutEdgeSolution(hue, y));
}

Hct::Hct(Argb argb) : m_argb(argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = colorspace::lstarFromArgb(argb);
}

Hct Hct::fromArgb(Argb argb) {
    return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone) {
    return Hct(solveHct(hue, chroma, tone));
}

} // namespace tavrimex
