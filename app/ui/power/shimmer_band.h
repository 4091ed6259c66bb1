#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

// One frame of the placeholder's shimmer: a rounded rectangle of `radius`, the item's size,
// filled with a soft white band (`strength` opaque at its middle, clear at its edges) that
// leans back towards the top left, `phase` (0..1) of the way across its pass from beyond the
// left edge to beyond the right one. Painted into the item's own texture each time the phase
// moves: a gradient-filled Shape needs a shader and a gradient texture of its own, which under
// llvmpipe hold their memory for the rest of the run although the shimmer shows only while a
// scan runs.
class ShimmerBand : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY strengthChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit ShimmerBand(QQuickItem* parent = nullptr);

    double phase() const { return m_phase; }
    double strength() const { return m_strength; }
    double radius() const { return m_radius; }
    void setPhase(double phase);
    void setStrength(double strength);
    void setRadius(double radius);

    void paint(QPainter* painter) override;

signals:
    void phaseChanged();
    void strengthChanged();
    void radiusChanged();

private:
    double m_phase = 0;
    double m_strength = 0.3;
    double m_radius = 0;
};

} // namespace tavrimex
