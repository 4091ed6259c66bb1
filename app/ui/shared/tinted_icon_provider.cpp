/*
 * Carries a tint request through an image URL and back. source() packs colour, resource path and
 * optional clip into the URL, and requestImage() unpacks the same layout, so the two must change
 * together. The icon is decoded at the requested size, tinted, and only then clipped.
 */
#include "ui/shared/tinted_icon_provider.h"

#include "ui/shared/provided_images.h"

#include <QImageReader>
#include <QPainter>
#include <QUrlQuery>

namespace tavrimex {

namespace {

const QString kClipKey = QStringLiteral("clip");

// Needs exactly four integers; anything else gives a null rectangle, which requestImage treats as
// no clip.
QRect parseClip(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return {};
    }
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) {
            return {};
        }
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

} // namespace

TintedIconProvider::TintedIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QUrl TintedIconProvider::source(const QUrl& given, const QColor& color, const QRect& clip) {
    // Icons names its files relative to the module's root, and QML keeps a url property as
    // it was written.
    const QUrl icon = given.isRelative() && !given.path().startsWith(QLatin1Char(':'))
                          ? QUrl(QStringLiteral("qrc:/Tavrimex/Ui/")).resolved(given)
                          : given;
    // Both spellings of a resource end alike: qrc:/a/b.svg and :/a/b.svg give /a/b.svg. Anything
    // else leaves this empty and is refused below.
    QString path;
    if (icon.scheme() == QLatin1String("qrc")) {
        path = icon.path();
    } else if (icon.scheme().isEmpty() && icon.path().startsWith(QLatin1String(":/"))) {
        path = icon.path().mid(1);
    }
    if (!path.startsWith(QLatin1Char('/')) || !color.isValid()) {
        return {};
    }
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QString::fromLatin1(kName));
    // mid(1) drops the '#', which requestImage puts back. Opaque red with /a/b.svg becomes
    // /ffff0000/a/b.svg.
    url.setPath(QLatin1Char('/') + color.name(QColor::HexArgb).mid(1) + path);
    if (clip.isValid()) {
        QUrlQuery query;
        query.addQueryItem(
            kClipKey,
            QStringLiteral("%1,%2,%3,%4").arg(clip.x()).arg(clip.y()).arg(clip.width()).arg(clip.height()));
        url.setQuery(query);
    }
    return url;
}

QImage TintedIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // The id is what follows "image://tinted/": the colour, the resource path, the query.
    QString path = id;
    QRect clip;
    const qsizetype queryAt = path.indexOf(QLatin1Char('?'));
    if (queryAt >= 0) {
        clip = parseClip(QUrlQuery(path.mid(queryAt + 1)).queryItemValue(kClipKey));
        path.truncate(queryAt);
    }
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QColor color = QColor::fromString(QLatin1Char('#') + path.left(slash));
    // slash is -1 when the id has no path and 0 when it has no colour.
    if (slash <= 0 || !color.isValid()) {
        return {};
    }
    QImageReader reader(QLatin1Char(':') + path.mid(slash));
    if (requestedSize.isValid()) {
        reader.setScaledSize(requestedSize);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The icon's shape in the one colour, as IconImage draws it.
        QPainter painter(&image);
        // SourceIn scales the fill by the alpha already there: a half-covered edge pixel under a
        // half-transparent colour ends about a quarter opaque.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    if (clip.isValid()) {
        // The clip counts in pixels of the scaled image. Cutting it to the image avoids
        // transparent padding: 16,16,16,16 on a 24x24 icon gives 8x8.
        image = image.copy(clip.intersected(image.rect()));
    }
    if (size) {
        *size = image.size();
    }
    return countedProvidedImage(image);
}

} // namespace tavrimex
