#include "ui/power/chevron_mark.h"

#include <QPainter>
#include <QPen>
#include <QtMath>

namespace tavrimex {

namespace {

// The box the strokes hang in, and each stroke as a bar of that length and thickness turned
// about its outer end, which lies on the box's side at the bar's half thickness below its top.
constexpr double kBoxWidth = 14;
constexpr double kBarLength = 9;
constexpr double kThickness = 2;
constexpr double kBarTop = 2;
constexpr double kAngleDegrees = 40;

} // namespace

ChevronMark::ChevronMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The strokes reach below the 8 px box; the texture holds all of them.
    setImplicitSize(kBoxWidth, 10);
}

void ChevronMark::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        emit colorChanged();
        update();
    }
}

void ChevronMark::paint(QPainter* painter) {
    const double angle = qDegreesToRadians(kAngleDegrees);
    const QPointF along(std::cos(angle), std::sin(angle));
    const double axis = kBarTop + kThickness / 2;
    // A bar with round ends is a stroke between the centres of its two end circles.
    const double from = kThickness / 2;
    const double to = kBarLength - kThickness / 2;
    const QPointF left(0, axis);
    const QPointF right(kBoxWidth, axis);
    const QPointF mirrored(-along.x(), along.y());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, kThickness, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(left + from * along, left + to * along);
    painter->drawLine(right + from * mirrored, right + to * mirrored);
}

} // namespace tavrimex
