/*
 * Draws a raised card's picture from parameters carried entirely in its image URL. source() checks
 * the values and writes them as five path segments; requestImage() splits the same five, checks
 * them again because a QML string can name any id, then paints shadow, surface and border in that
 * order. The provider holds no state of its own, so the segments' order and format must stay the
 * same in both methods.
 */
#include "ui/shared/raised_card_provider.h"

#include "ui/shared/provided_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cmath>

namespace tavrimex {

namespace {

// At both limits the picture is 142 * 8 = 1136 pixels square, which bounds the memory one id can
// claim.
constexpr int kMaxRadius = 64;
constexpr qreal kMaxPixelRatio = 8;

QString hex(const QColor& color) {
    return color.name(QColor::HexArgb).mid(1);
}

QColor parseColor(const QString& text) {
    // The length test keeps out the shorter forms that fromString also reads, such as RRGGBB.
    return text.size() == 8 ? QColor::fromString(QLatin1Char('#') + text) : QColor();
}

// What a Rectangle of this geometry draws as its border: the rounded outline `width` wide
// inside its edge.
QPainterPath ring(const QRectF& rect, qreal radius, qreal width) {
    QPainterPath path;
    // The inner outline lies within the outer one, so the odd-even rule leaves its inside
    // unfilled.
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(rect, radius, radius);
    const qreal inner = std::max<qreal>(0, radius - width);
    path.addRoundedRect(rect.adjusted(width, width, -width, -width), inner, inner);
    return path;
}

} // namespace

RaisedCardProvider::RaisedCardProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QUrl RaisedCardProvider::source(int radius, const QColor& fill, const QColor& border, const QColor& shadow,
                                qreal pixelRatio) {
    // The ratio's range is written negated so that NaN, which fails both comparisons, is refused
    // too.
    if (radius < 0 || radius > kMaxRadius || !fill.isValid() || !border.isValid() || !shadow.isValid() ||
        !(pixelRatio > 0 && pixelRatio <= kMaxPixelRatio)) {
        return {};
    }
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QString::fromLatin1(kName));
    url.setPath(QStringLiteral("/%1/%2/%3/%4/%5")
                    .arg(radius)
                    .arg(hex(fill), hex(border), hex(shadow))
                    .arg(pixelRatio));
    return url;
}

QImage RaisedCardProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 5) {
        return {};
    }
    bool radiusOk = false;
    bool ratioOk = false;
    const int radius = parts[0].toInt(&radiusOk);
    const QColor fill = parseColor(parts[1]);
    const QColor border = parseColor(parts[2]);
    const QColor shadow = parseColor(parts[3]);
    const qreal pixelRatio = parts[4].toDouble(&ratioOk);
    if (!radiusOk || !ratioOk || radius < 0 || radius > kMaxRadius || !fill.isValid() || !border.isValid() ||
        !shadow.isValid() || !(pixelRatio > 0 && pixelRatio <= kMaxPixelRatio)) {
        return {};
    }
    const int side = pictureSide(radius);
    const int pixels = int(std::lround(side * pixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is handed on.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales by the rounded size, not the ratio: radius 12 at 1.25 gives side 38 and 47.5,
        // rounded to 48 pixels, so 48 / 38 fills the picture exactly.
        painter.scale(pixels / qreal(side), pixels / qreal(side));
        painter.setPen(Qt::NoPen);
        const QRectF card(kOutset, 0, cardSide(radius), cardSide(radius));
        // For radius 12 the card spans x 3 to 35 and y 0 to 32; the widest band, spread 6, spans 0
        // to 38 both ways and just fits. The bands overlap, so a translucent shadow is densest
        // near the card.
        for (const qreal spread : {2.0, 4.0, 6.0}) {
            const QRectF band = card.adjusted(-spread / 2, 3 - spread / 2, spread / 2, 3 + spread / 2);
            painter.fillPath(ring(band, radius + spread / 2, spread / 2 + 5), shadow);
        }
        QPainterPath surface;
        surface.addRoundedRect(card.adjusted(1, 1, -1, -1), std::max(0, radius - 1), std::max(0, radius - 1));
        painter.fillPath(surface, fill);
        painter.fillPath(ring(card, radius, 1), border);
    }
    if (size) {
        *size = image.size();
    }
    return countedProvidedImage(image);
}

} // namespace tavrimex
