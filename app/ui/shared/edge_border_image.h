#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>
#include <vector>

class QSGGeometryNode;
class QSGTexture;
class QSGTextureProvider;

namespace tavrimex {

// A picture stretched over the item as a BorderImage stretches it (its corners kept, its edges
// and middle stretched between them), drawn only outside the `hollows`: rectangles in the
// item's coordinates that something opaque covers. The software renderer (llvmpipe) shades
// and blends every pixel of a blended picture even where an opaque fill drawn over it hides
// it; a raised card's picture lies nine tenths under its inside's fills, so only its edge,
// corners and shadow are drawn here.
//
// The picture is the texture of `source`, an Image (usually not visible, as a shader's source
// is): every card in the same colours shares its one image and texture, as BorderImages do.
// The borders are in item pixels; the picture is `pixelRatio` texture pixels to an item pixel.
class EdgeBorderImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged)
    Q_PROPERTY(double borderLeft READ borderLeft WRITE setBorderLeft NOTIFY bordersChanged)
    Q_PROPERTY(double borderRight READ borderRight WRITE setBorderRight NOTIFY bordersChanged)
    Q_PROPERTY(double borderTop READ borderTop WRITE setBorderTop NOTIFY bordersChanged)
    Q_PROPERTY(double borderBottom READ borderBottom WRITE setBorderBottom NOTIFY bordersChanged)
    Q_PROPERTY(QVariantList hollows READ hollows WRITE setHollows NOTIFY hollowsChanged)

public:
    explicit EdgeBorderImage(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    double pixelRatio() const { return m_pixelRatio; }
    void setPixelRatio(double ratio);
    double borderLeft() const { return m_left; }
    double borderRight() const { return m_right; }
    double borderTop() const { return m_top; }
    double borderBottom() const { return m_bottom; }
    void setBorderLeft(double value) { setBorder(m_left, value); }
    void setBorderRight(double value) { setBorder(m_right, value); }
    void setBorderTop(double value) { setBorder(m_top, value); }
    void setBorderBottom(double value) { setBorder(m_bottom, value); }
    QVariantList hollows() const;
    void setHollows(const QVariantList& hollows);

    // The pieces drawn, in item coordinates, each with the part of the picture (in its own
    // pixels, `pictureSize` of them) that it shows: a grid cut at the borders and at the
    // hollows' edges, less the cells that lie inside a hollow.
    struct Piece {
        QRectF target;
        QRectF source;
    };
    static std::vector<Piece> pieces(QSizeF size, QSizeF pictureSize, double ratio, double left, double right,
                                     double top, double bottom, const std::vector<QRectF>& hollows);

signals:
    void sourceChanged();
    void pixelRatioChanged();
    void bordersChanged();
    void hollowsChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void releaseResources() override;

private:
    void setBorder(double& border, double value);
    // Gives the node the texture and, when they changed, the pieces; false when there is
    // nothing to draw.
    bool refresh(QSGGeometryNode* node, QSGTexture* texture);
    void forgetScene();

    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
    double m_pixelRatio = 1;
    double m_left = 0;
    double m_right = 0;
    double m_top = 0;
    double m_bottom = 0;
    std::vector<QRectF> m_hollows;
    bool m_geometryDirty = true;
    // The render thread's: the node drawn (none before the first synchronisation).
    QSGGeometryNode* m_node = nullptr;
};

} // namespace tavrimex
