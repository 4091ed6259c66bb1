#include "ui/shared/tinted_icon_provider.h"

#include "ui/shared/provided_images.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

const QUrl kDot(QStringLiteral("qrc:/Tavrimex/Ui/icons/MI_0xE163.svg"));

// What an image:// URL hands the provider: everything after "image://tinted/".
QString idOf(const QUrl& url) {
    return url.toString(QUrl::RemoveScheme).mid(QStringLiteral("//tinted/").size());
}

} // namespace

TEST(TintedIconProviderTest, SourcesNameOnlyBundledIconsAndKeepColourAndClip) {
    const QUrl url = TintedIconProvider::source(kDot, QColor(0x11, 0x22, 0x33, 0x80), QRect(0, 5, 8, 4));
    EXPECT_EQ(url.toString(),
              QStringLiteral("image://tinted/80112233/Tavrimex/Ui/icons/MI_0xE163.svg?clip=0,5,8,4"));
    EXPECT_EQ(TintedIconProvider::source(kDot, Qt::red).toString(),
              QStringLiteral("image://tinted/ffff0000/Tavrimex/Ui/icons/MI_0xE163.svg"));
    // As Icons names them: relative to the module's root.
    EXPECT_EQ(TintedIconProvider::source(QUrl(QStringLiteral("icons/MI_0xE163.svg")), Qt::red),
              TintedIconProvider::source(kDot, Qt::red));
    // Files, the network and an invalid colour give nothing.
    EXPECT_TRUE(TintedIconProvider::source(QUrl(QStringLiteral("file:///etc/passwd")), Qt::red).isEmpty());
    EXPECT_TRUE(
        TintedIconProvider::source(QUrl(QStringLiteral("https://example.com/a.svg")), Qt::red).isEmpty());
    EXPECT_TRUE(TintedIconProvider::source(kDot, QColor()).isEmpty());
}

// The icon's shape in the one colour, with the colour's alpha, at the requested size; a clip
// keeps that part of it.
TEST(TintedIconProviderTest, DrawsTheIconInTheColourAndClips) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/Tavrimex/Ui/icons/MI_0xE163.svg")));
    TintedIconProvider provider;
    QSize size;
    const QColor tint(0x20, 0x40, 0x80, 0x80);
    const QImage image =
        provider.requestImage(idOf(TintedIconProvider::source(kDot, tint)), &size, QSize(20, 20));
    ASSERT_EQ(image.size(), QSize(20, 20));
    EXPECT_EQ(size, QSize(20, 20));
    // The dot's centre carries the colour at its alpha; the corner stays clear.
    const QColor centre = image.pixelColor(10, 10);
    EXPECT_NEAR(centre.alpha(), 0x80, 2);
    EXPECT_NEAR(centre.red(), 0x20, 3);
    EXPECT_NEAR(centre.green(), 0x40, 3);
    EXPECT_NEAR(centre.blue(), 0x80, 3);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    const QImage part = provider.requestImage(
        idOf(TintedIconProvider::source(kDot, tint, QRect(10, 0, 10, 20))), &size, QSize(20, 20));
    ASSERT_EQ(part.size(), QSize(10, 20));
    EXPECT_EQ(part.pixelColor(0, 10), centre);

    // Not a resource, or no colour: no image.
    EXPECT_TRUE(provider.requestImage(QStringLiteral("ffff0000/etc/passwd"), &size, QSize(20, 20)).isNull());
    EXPECT_TRUE(
        provider.requestImage(QStringLiteral("Tavrimex/Ui/icons/MI_0xE163.svg"), &size, QSize()).isNull());
}

// What a provider made is counted while any copy of it lives, clipped or not, and no longer
// once the last copy goes: the figure the image benchmark reads of what the toolkit holds.
TEST(TintedIconProviderTest, ItsImagesCountWhileACopyOfThemLives) {
    TintedIconProvider provider;
    const ProvidedImages before = providedImagesAlive();
    QImage whole =
        provider.requestImage(idOf(TintedIconProvider::source(kDot, Qt::red)), nullptr, QSize(20, 20));
    QImage part = provider.requestImage(idOf(TintedIconProvider::source(kDot, Qt::red, QRect(0, 0, 10, 20))),
                                        nullptr, QSize(20, 20));
    ASSERT_FALSE(whole.isNull());
    ASSERT_FALSE(part.isNull());
    EXPECT_EQ(providedImagesAlive().count, before.count + 2);
    EXPECT_EQ(providedImagesAlive().bytes, before.bytes + whole.sizeInBytes() + part.sizeInBytes());

    // A copy shares the pixels; the count follows the last of them.
    {
        const QImage copy = whole;
        whole = QImage();
        EXPECT_EQ(providedImagesAlive().count, before.count + 2);
        EXPECT_EQ(copy.pixelColor(10, 10).red(), 255);
    }
    EXPECT_EQ(providedImagesAlive().bytes, before.bytes + part.sizeInBytes());
    part = QImage();
    EXPECT_EQ(providedImagesAlive().count, before.count);
    EXPECT_EQ(providedImagesAlive().bytes, before.bytes);
}
