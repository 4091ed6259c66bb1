#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QRect>
#include <QUrl>

namespace tavrimex {

// Bundled icons in one colour, for images that many items show alike (every tile of a list):
// an `Image` with such a source shares one decoded image and one texture with every other
// item that shows the same icon in the same colour at the same size, where an `IconImage`
// colours a copy of its own. The colour's alpha is the image's, so an item needs no opacity
// of its own. Only the app's resources are read.
class TintedIconProvider : public QQuickImageProvider {
public:
    static constexpr const char* kName = "tinted";

    TintedIconProvider();

    // `image://tinted/<AARRGGBB>/<resource path>`, with `?clip=x,y,w,h` for a part of the icon
    // drawn at the item's sourceSize (a watermark that the card's edges cut). A relative icon
    // is one of the module's (as Icons names them); one that is not a bundled resource gives
    // an empty URL.
    static QUrl source(const QUrl& icon, const QColor& color, const QRect& clip = QRect());

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace tavrimex
