/*
 * Draws a bordered picture as a mesh of textured quads, leaving out those that lie inside a
 * hollow. The setters and a resize only mark the geometry stale and ask for an update; the mesh is
 * rebuilt later, while the scene synchronises. There updatePaintNode follows the source's texture
 * provider, keeps one node and lets refresh fill it from pieces, which does the pure arithmetic. A
 * texture change reported by the provider enters refresh directly, so both paths share the node
 * and the dirty flag.
 */
#include "ui/shared/edge_border_image.h"

#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>

namespace tavrimex {

namespace {

// A position along one side of the item as a position in the picture: kept in the borders,
// stretched between them. Affine within each of the three parts.
double toPicture(double at, double side, double pictureSide, double start, double end) {
    // With a side of 100, a picture side of 40 and borders of 10, 5 stays 5, 95 becomes 35, and 50
    // becomes 10 + 40 / 80 * 20 = 20. The middle is never zero here, because pieces refuses
    // borders that fill the side.
    if (at <= start) {
        return at;
    }
    if (at >= side - end) {
        return pictureSide - (side - at);
    }
    const double middle = side - start - end;
    return start + (at - start) / middle * (pictureSide - start - end);
}

// Where the pieces are cut along one side: its ends, the borders and the hollows' edges.
std::vector<double> cuts(double side, double start, double end, const std::vector<QRectF>& hollows,
                         bool horizontal) {
    std::vector<double> at{0, start, side - end, side};
    for (const QRectF& hollow : hollows) {
        at.push_back(horizontal ? hollow.left() : hollow.top());
        at.push_back(horizontal ? hollow.right() : hollow.bottom());
    }
    // Hollows may reach past the item, so their edges are pulled back to it; equal cuts then
    // merge, or cells of no width would follow. A side of 100 with borders of 10 and a hollow from
    // 5 to 120 gives 0, 5, 10, 90, 100.
    for (double& x : at) {
        x = std::clamp(x, 0.0, side);
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

} // namespace

EdgeBorderImage::EdgeBorderImage(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

void EdgeBorderImage::setSource(QQuickItem* source) {
    if (source != m_source) {
        // The geometry needs no mark here: refresh marks it itself when the new source brings
        // another texture.
        m_source = source;
        emit sourceChanged();
        update();
    }
}

void EdgeBorderImage::setPixelRatio(double ratio) {
    // pieces divides by the ratio, so zero and negative values are ignored.
    if (ratio > 0 && ratio != m_pixelRatio) {
        m_pixelRatio = ratio;
        m_geometryDirty = true;
        emit pixelRatioChanged();
        update();
    }
}

// `border` is one of the four border members, changed in place; all four share one signal.
void EdgeBorderImage::setBorder(double& border, double value) {
    if (value != border) {
        border = value;
        m_geometryDirty = true;
        emit bordersChanged();
        update();
    }
}

QVariantList EdgeBorderImage::hollows() const {
    QVariantList list;
    for (const QRectF& hollow : m_hollows) {
        list.push_back(hollow);
    }
    return list;
}

void EdgeBorderImage::setHollows(const QVariantList& hollows) {
    std::vector<QRectF> rects;
    for (const QVariant& hollow : hollows) {
        // A value that is no rectangle becomes a null one, which contains no cell and so hides
        // nothing.
        rects.push_back(hollow.toRectF());
    }
    if (rects != m_hollows) {
        m_hollows = std::move(rects);
        m_geometryDirty = true;
        emit hollowsChanged();
        update();
    }
}

void EdgeBorderImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The pieces are in item coordinates, so a mere move leaves them valid.
    if (newGeometry.size() != oldGeometry.size()) {
        m_geometryDirty = true;
        update();
    }
}

std::vector<EdgeBorderImage::Piece> EdgeBorderImage::pieces(QSizeF size, QSizeF pictureSize, double ratio,
                                                            double left, double right, double top,
                                                            double bottom,
                                                            const std::vector<QRectF>& hollows) {
    std::vector<Piece> out;
    const double w = size.width();
    const double h = size.height();
    // The picture in item pixels.
    const double pw = pictureSize.width() / ratio;
    const double ph = pictureSize.height() / ratio;
    // The borders must leave some middle in both the item and the picture; otherwise the result is
    // empty and nothing is drawn.
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || left + right >= std::min(w, pw) ||
        top + bottom >= std::min(h, ph)) {
        return out;
    }
    const std::vector<double> xs = cuts(w, left, right, hollows, true);
    const std::vector<double> ys = cuts(h, top, bottom, hollows, false);
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const QRectF cell(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
            // The grid is cut at the hollows' edges too, so a whole cell can be kept or dropped.
            // An item of 100 by 100 with borders of 10 and a hollow over its middle 80 by 80 keeps
            // eight of nine cells.
            const bool hidden = std::any_of(hollows.begin(), hollows.end(),
                                            [&](const QRectF& hollow) { return hollow.contains(cell); });
            if (hidden) {
                continue;
            }
            const QPointF from(toPicture(cell.left(), w, pw, left, right),
                               toPicture(cell.top(), h, ph, top, bottom));
            const QPointF to(toPicture(cell.right(), w, pw, left, right),
                             toPicture(cell.bottom(), h, ph, top, bottom));
            // Back from item pixels to texture pixels: at ratio 2, a picture 80 pixels wide counts
            // as 40, and its right border of 10 is read from 60 to 80.
            out.push_back({cell, QRectF(from * ratio, to * ratio)});
        }
    }
    return out;
}

// Runs on the render thread while the GUI thread waits, which is why it may read the item's
// members.
QSGNode* EdgeBorderImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGGeometryNode*>(old);
    QSGTextureProvider* provider =
        m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider) {
            disconnect(m_provider, nullptr, this, nullptr);
        }
        m_provider = provider;
        if (provider) {
            // The picture's Image changes its texture while the scene synchronises, on this
            // thread, and the old texture may go at the end of it: the node takes the new one
            // at once.
            connect(
                provider, &QSGTextureProvider::textureChanged, this,
                [this] {
                    // The node cannot be removed from here, so when nothing is left to draw
                    // another update lets updatePaintNode delete it.
                    if (m_node && m_provider && !refresh(m_node, m_provider->texture())) {
                        update();
                    }
                },
                Qt::DirectConnection);
        }
    }
    if (!node) {
        node = new QSGGeometryNode;
        auto* material = new QSGTextureMaterial;
        material->setFiltering(QSGTexture::Linear);
        material->setMipmapFiltering(QSGTexture::None);
        material->setHorizontalWrapMode(QSGTexture::ClampToEdge);
        material->setVerticalWrapMode(QSGTexture::ClampToEdge);
        node->setMaterial(material);
        node->setFlag(QSGNode::OwnsMaterial);
        // A new node has no geometry, so refresh must not stop at its early return.
        m_geometryDirty = true;
    }
    if (!refresh(node, provider ? provider->texture() : nullptr)) {
        // Returning null does not free the old node; it has to be deleted here and the pointer to
        // it cleared.
        delete node;
        m_node = nullptr;
        m_geometryDirty = true;
        return nullptr;
    }
    m_node = node;
    return node;
}

bool EdgeBorderImage::refresh(QSGGeometryNode* node, QSGTexture* texture) {
    if (!texture) {
        return false;
    }
    auto* material = static_cast<QSGTextureMaterial*>(node->material());
    // The texture comes before the dirty check because a new one makes the texture coordinates
    // stale. When this returns false for want of pieces, the dirty mark stays set for the next
    // try.
    if (material->texture() != texture) {
        material->setTexture(texture);
        // The picture's place in an atlas texture is its own.
        m_geometryDirty = true;
        node->markDirty(QSGNode::DirtyMaterial);
    }
    if (!m_geometryDirty) {
        return true;
    }
    const std::vector<Piece> parts =
        pieces(size(), texture->textureSize(), m_pixelRatio, m_left, m_right, m_top, m_bottom, m_hollows);
    if (parts.empty()) {
        return false;
    }
    const int pieceCount = int(parts.size());
    // Each piece has its own four vertices and six indices. The 16-bit indices reach 65536
    // vertices, thus 16384 pieces.
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4 * pieceCount,
                                     6 * pieceCount, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    const QRectF sub = texture->normalizedTextureSubRect();
    const QSizeF pixels = texture->textureSize();
    // Maps a picture pixel into the part of the texture that holds it: pixel 40 of 80, in a part
    // starting at 0.5 and 0.25 wide, gives 0.625.
    auto normal = [&](QPointF p) {
        return QPointF(sub.x() + p.x() / pixels.width() * sub.width(),
                       sub.y() + p.y() / pixels.height() * sub.height());
    };
    QSGGeometry::TexturedPoint2D* v = geometry->vertexDataAsTexturedPoint2D();
    quint16* index = geometry->indexDataAsUShort();
    for (int k = 0; k < pieceCount; ++k) {
        const Piece& piece = parts[size_t(k)];
        const QPointF s0 = normal(piece.source.topLeft());
        const QPointF s1 = normal(piece.source.bottomRight());
        const QRectF& t = piece.target;
        v[4 * k + 0].set(float(t.left()), float(t.top()), float(s0.x()), float(s0.y()));
        v[4 * k + 1].set(float(t.right()), float(t.top()), float(s1.x()), float(s0.y()));
        v[4 * k + 2].set(float(t.left()), float(t.bottom()), float(s0.x()), float(s1.y()));
        v[4 * k + 3].set(float(t.right()), float(t.bottom()), float(s1.x()), float(s1.y()));
        const auto base = quint16(4 * k);
        // Two triangles sharing the diagonal from top right to bottom left; piece 2 starts at
        // vertex 8 and uses 8, 9, 10 and 9, 11, 10.
        const quint16 quad[6] = {base,
                                 quint16(base + 1),
                                 quint16(base + 2),
                                 quint16(base + 1),
                                 quint16(base + 3),
                                 quint16(base + 2)};
        std::copy(std::begin(quad), std::end(quad), index + 6 * k);
    }
    // With OwnsGeometry set by an earlier pass, this frees the previous geometry.
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->markDirty(QSGNode::DirtyGeometry);
    m_geometryDirty = false;
    return true;
}

void EdgeBorderImage::itemChange(ItemChange change, const ItemChangeData& data) {
    // The node and the provider's texture belong to the scene being left, so neither may be used
    // in the next.
    if (change == ItemSceneChange) {
        forgetScene();
    }
    QQuickItem::itemChange(change, data);
}

void EdgeBorderImage::releaseResources() {
    forgetScene();
}

// Only drops the pointers: the scene graph owns the node and deletes it.
void EdgeBorderImage::forgetScene() {
    if (m_provider) {
        disconnect(m_provider, nullptr, this, nullptr);
    }
    m_provider.clear();
    m_node = nullptr;
    m_geometryDirty = true;
}

} // namespace tavrimex
