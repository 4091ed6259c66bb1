#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

// The hidden section's chevron, pointing down: two strokes 2 px thick with round ends, 40
// degrees from the horizontal, hanging from the top corners of a 14 x 8 box and meeting below
// its middle (they reach about 1 px below the box). Painted antialiased into the item's own
// texture, so that turning it (the chevron points up while the section is open) draws a
// texture like every icon; two turned rectangles need the scene graph's separate shader for
// antialiased shapes under a rotation, which under llvmpipe holds its own memory.
class ChevronMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ChevronMark(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();

private:
    QColor m_color;
};

} // namespace tavrimex
