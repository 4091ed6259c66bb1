#include "ui/shared/raised_card_provider.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

const QColor kFill(0x20, 0x40, 0x60);
const QColor kBorder(0xff, 0x00, 0x00, 0x40);
// Strong enough for each band's step to show in 8 bits.
const QColor kShadow(0x00, 0x00, 0x00, 0x80);

QString idOf(const QUrl& url) {
    return url.toString(QUrl::RemoveScheme).mid(QStringLiteral("//raisedcard/").size());
}

} // namespace

TEST(RaisedCardProviderTest, SourcesCarryTheRadiusColoursAndPixelRatio) {
    EXPECT_EQ(RaisedCardProvider::source(16, kFill, kBorder, kShadow, 1.5).toString(),
              QStringLiteral("image://raisedcard/16/ff204060/40ff0000/80000000/1.5"));
    EXPECT_TRUE(RaisedCardProvider::source(-1, kFill, kBorder, kShadow, 1).isEmpty());
    EXPECT_TRUE(RaisedCardProvider::source(65, kFill, kBorder, kShadow, 1).isEmpty());
    EXPECT_TRUE(RaisedCardProvider::source(16, QColor(), kBorder, kShadow, 1).isEmpty());
    EXPECT_TRUE(RaisedCardProvider::source(16, kFill, kBorder, kShadow, 0).isEmpty());
    EXPECT_TRUE(RaisedCardProvider::source(16, kFill, kBorder, kShadow, 9).isEmpty());
}

// The card's fill inside its border, the border over the shadow, and the three bands: each
// band adds its alpha where it lies, so the shadow steps down from the card's edge outwards,
// 3 past its sides and 6 below it.
TEST(RaisedCardProviderTest, DrawsTheSurfaceBorderAndShadowBands) {
    RaisedCardProvider provider;
    QSize size;
    const QImage image = provider.requestImage(
        idOf(RaisedCardProvider::source(16, kFill, kBorder, kShadow, 1)), &size, QSize());
    const int side = RaisedCardProvider::pictureSide(16);
    ASSERT_EQ(side, 46);
    ASSERT_EQ(image.size(), QSize(side, side));
    EXPECT_EQ(size, image.size());

    const int middle = side / 2;
    EXPECT_EQ(image.pixelColor(middle, 20), kFill);
    // The top border lies over the widest band, which starts at the card's top: a quarter of
    // red over half of black.
    const QColor top = image.pixelColor(middle, 0);
    EXPECT_NEAR(top.alpha(), qRound(255 * (0.25 + 0.502 * 0.75)), 2);
    EXPECT_NEAR(top.red(), qRound(255 * 0.25 / (0.25 + 0.502 * 0.75)), 3);
    EXPECT_EQ(top.green(), 0);

    const auto alphaAt = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
    // Below the card: all three bands, then the two wider ones, then the widest.
    const int three = qRound(255 * (1 - 0.498 * 0.498 * 0.498));
    const int two = qRound(255 * (1 - 0.498 * 0.498));
    for (int y = 40; y < 44; ++y) {
        EXPECT_NEAR(alphaAt(middle, y), three, 2) << y;
    }
    EXPECT_NEAR(alphaAt(middle, 44), two, 2);
    EXPECT_NEAR(alphaAt(middle, 45), kShadow.alpha(), 2);
    // Past the left edge: the widest band alone, then two, then three.
    EXPECT_NEAR(alphaAt(0, 20), kShadow.alpha(), 2);
    EXPECT_NEAR(alphaAt(1, 20), two, 2);
    EXPECT_NEAR(alphaAt(2, 20), three, 2);
    // The corners outside the rounding stay clear.
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(side - 1, side - 1), 0);

    // At twice the pixel ratio the same picture in twice the pixels.
    const QImage sharp = provider.requestImage(
        idOf(RaisedCardProvider::source(16, kFill, kBorder, kShadow, 2)), &size, QSize());
    ASSERT_EQ(sharp.size(), QSize(2 * side, 2 * side));
    EXPECT_EQ(sharp.pixelColor(2 * middle, 40), kFill);
    EXPECT_NEAR(sharp.pixelColor(2 * middle, 2 * 45 + 1).alpha(), kShadow.alpha(), 2);

    // A malformed id gives no picture.
    EXPECT_TRUE(
        provider.requestImage(QStringLiteral("16/ff204060/40ff0000/80000000"), &size, QSize()).isNull());
    EXPECT_TRUE(provider.requestImage(QStringLiteral("16/red/40ff0000/80000000/1"), &size, QSize()).isNull());
}
