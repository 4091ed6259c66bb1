#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QUrl>

namespace tavrimex {

// A raised card's surface, its 1-wide border and its soft shadow as one small picture that a
// BorderImage stretches between its corners: 18 triangles a card, where the surface and the
// three shadow bands drawn as Rectangles took about 370, and every card in the same colours
// shares one image and one texture. The software renderer (llvmpipe) holds memory for each
// triangle it draws in a frame, so a screenful of cards cost it megabytes.
//
// The picture (pictureSide square, in item pixels) holds a card of the given corner radius,
// cardSide square, at (kOutset, 0): the shadow shows kOutset past the card's left and right
// edges and 2 * kOutset below it. Its corners, which the BorderImage keeps as they are, are
// radius + 4 wide and high, radius + 6 high at the bottom. The shadow is three bands drawn
// as a Rectangle draws a border: 3 lower than the card, 2, 4 and 6 wider and higher, each
// spread / 2 + 5 wide, so that 2 of each lie under the card's own antialiased edge.
class RaisedCardProvider : public QQuickImageProvider {
public:
    static constexpr const char* kName = "raisedcard";
    static constexpr int kOutset = 3;

    static constexpr int cardSide(int radius) { return 2 * radius + 8; }
    static constexpr int pictureSide(int radius) { return cardSide(radius) + 2 * kOutset; }

    RaisedCardProvider();

    // `image://raisedcard/<radius>/<fill>/<border>/<shadow>/<pixel ratio>`, the colours as
    // AARRGGBB; empty for a radius out of 0..64, an invalid colour or a pixel ratio out of
    // (0, 8]. A BorderImage takes an image:// picture as drawn for its screen's pixel ratio
    // (its border values times the ratio in the picture's pixels), and has no sourceSize to
    // say it: the URL does.
    static QUrl source(int radius, const QColor& fill, const QColor& border, const QColor& shadow,
                       qreal pixelRatio);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace tavrimex
