#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

// The strokes of a progress ring, painted antialiased into the item's own small texture: a
// full circle in `trackColor` and over it `sweep` (0..1) of the circle in `color`, clockwise
// from the top. DeterminateRing turns it for the indeterminate spin. Painted rather than a
// Shape because a Shape draws its strokes aliased unless it renders through a multisampled
// layer, and under a software OpenGL renderer such a layer holds several MiB for as long as
// the ring exists.
class RingArc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double sweep READ sweep WRITE setSweep NOTIFY sweepChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY trackColorChanged)
    Q_PROPERTY(bool roundCap READ roundCap WRITE setRoundCap NOTIFY roundCapChanged)

public:
    explicit RingArc(QQuickItem* parent = nullptr);

    double sweep() const { return m_sweep; }
    double strokeWidth() const { return m_strokeWidth; }
    QColor color() const { return m_color; }
    QColor trackColor() const { return m_trackColor; }
    bool roundCap() const { return m_roundCap; }

    void setSweep(double sweep);
    void setStrokeWidth(double width);
    void setColor(const QColor& color);
    void setTrackColor(const QColor& color);
    void setRoundCap(bool round);

    void paint(QPainter* painter) override;

signals:
    void sweepChanged();
    void strokeWidthChanged();
    void colorChanged();
    void trackColorChanged();
    void roundCapChanged();

private:
    double m_sweep = 0;
    double m_strokeWidth = 3;
    QColor m_color;
    QColor m_trackColor;
    bool m_roundCap = false;
};

} // namespace tavrimex
