/*
 * Paints a ring as a full track circle with a partial arc on top. Each setter stores a changed
 * value, emits its signal and requests a repaint; paint then works from the stored values and the
 * item's current size.
 */
#include "ui/power/ring_arc.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tavrimex {

RingArc::RingArc(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RingArc::setSweep(double sweep) {
    // Clamped before the comparison, so setting 1.5 on a full ring counts as no change.
    sweep = std::clamp(sweep, 0.0, 1.0);
    if (sweep != m_sweep) {
        m_sweep = sweep;
        emit sweepChanged();
        update();
    }
}

void RingArc::setStrokeWidth(double width) {
    if (width != m_strokeWidth) {
        m_strokeWidth = width;
        emit strokeWidthChanged();
        update();
    }
}

void RingArc::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        emit colorChanged();
        update();
    }
}

void RingArc::setTrackColor(const QColor& color) {
    if (color != m_trackColor) {
        m_trackColor = color;
        emit trackColorChanged();
        update();
    }
}

void RingArc::setRoundCap(bool round) {
    if (round != m_roundCap) {
        m_roundCap = round;
        emit roundCapChanged();
        update();
    }
}

void RingArc::paint(QPainter* painter) {
    // Half the stroke lies outside the radius, so the circle is drawn in by that much. A 40 by 40
    // item with a stroke of 4 gets radius 18, and the outer edge reaches 20.
    const double radius = std::max(0.0, std::min(width(), height()) / 2 - m_strokeWidth / 2);
    if (radius <= 0 || m_strokeWidth <= 0) {
        return;
    }
    const QRectF circle(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    if (m_trackColor.alpha() > 0) {
        painter->setPen(QPen(m_trackColor, m_strokeWidth, Qt::SolidLine, Qt::FlatCap));
        painter->drawEllipse(circle);
    }
    if (m_sweep > 0 && m_color.alpha() > 0) {
        // The negative span makes the arc run clockwise: a sweep of 0.25 gives -1440, a quarter
        // turn from the top. Round caps reach past both ends by half the stroke width.
        painter->setPen(QPen(m_color, m_strokeWidth, Qt::SolidLine, m_roundCap ? Qt::RoundCap : Qt::FlatCap));
        // QPainter counts sixteenths of a degree, anticlockwise from three o'clock.
        painter->drawArc(circle, 90 * 16, -qRound(m_sweep * 360 * 16));
    }
}

} // namespace tavrimex
