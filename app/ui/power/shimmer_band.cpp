/*
 * Paints one frame of a light band crossing a rounded rectangle. The setters store changed values
 * and request a repaint, and paint derives the band's place from the phase and the item's size;
 * nothing here advances the phase.
 */
#include "ui/power/shimmer_band.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace tavrimex {

namespace {

// The band is 40 % of the width, at least 120 px; it leans by 40 % of the height.
constexpr double kBandShare = 0.4;
constexpr double kMinBandWidth = 120;
constexpr double kLean = 0.4;

} // namespace

ShimmerBand::ShimmerBand(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ShimmerBand::setPhase(double phase) {
    if (phase != m_phase) {
        m_phase = phase;
        emit phaseChanged();
        update();
    }
}

void ShimmerBand::setStrength(double strength) {
    if (strength != m_strength) {
        m_strength = strength;
        emit strengthChanged();
        update();
    }
}

void ShimmerBand::setRadius(double radius) {
    if (radius != m_radius) {
        m_radius = radius;
        emit radiusChanged();
        update();
    }
}

void ShimmerBand::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    const double band = std::max(kMinBandWidth, w * kBandShare);
    // At width 200 the band is 120 wide, as 40 % would be just 80, and its start runs from -120 at
    // phase 0 to 200 at phase 1.
    const double start = -band + m_phase * (w + band);
    QLinearGradient gradient(start, 0, start + band, h * kLean);
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, float(m_strength)));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    // Limits the corner radius to half the shorter side: 16 on a 100 by 20 item becomes 10.
    const double r = std::min({m_radius, w / 2, h / 2});
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    // The whole item is filled, yet outside the band the gradient continues its clear end colours.
    painter->drawRoundedRect(QRectF(0, 0, w, h), r, r);
}

} // namespace tavrimex
