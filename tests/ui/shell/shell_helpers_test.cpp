/*
 * Checks the small calculations behind shared widgets, mostly by tables: side margins, label
 * cutting, drop positions, device tiles and the icon file. Nearly all are plain functions whose
 * result follows from their arguments, so the rows do not depend on each other. The reorder model
 * is the exception: it keeps its own copy of the order between calls, moves a key on drop() and
 * reports the final index, which agrees with what finalReorderIndex gives for the same drop.
 */
#include "ui/shared/content_width.h"
#include "ui/shared/device_tile.h"
#include "ui/shared/label_truncation.h"
#include "ui/shared/reorder_list_model.h"
#include "ui/shell/app_icon.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace tavrimex {
namespace {

// A ContentBox is written as left margin, content width, right margin. The three add up to the
// available width unless the margins alone are already wider than that.
struct WidthCase {
    const char* name;
    double available;
    SideInsets insets;
    ContentBox limiter;
    ContentBox padded; // with the usual minimum of 16
};

TEST(ContentWidth, LimitsAndPadsByTable) {
    // The content is at most 500 wide and the rest is split evenly: at 532, 32 is left over, so 16
    // a side. Insets come off first: 800 - 40 - 60 = 700 leaves 200 to share, giving 40 + 100 and
    // 60 + 100. If the insets exceed the window, the width stops at 0 and the insets stay whole.
    // The minimum of 16 is not added to an inset that is already larger.
    const WidthCase cases[] = {
        {"wide window centres 500", 800, {}, {150, 500, 150}, {150, 500, 150}},
        {"narrow window keeps the minimum", 400, {}, {0, 400, 0}, {16, 368, 16}},
        {"exactly 532 is where the margin reaches 16", 532, {}, {16, 500, 16}, {16, 500, 16}},
        {"insets are kept clear before centring", 800, {40, 60}, {140, 500, 160}, {140, 500, 160}},
        {"insets wider than the window", 50, {40, 30}, {40, 0, 30}, {40, 0, 30}},
        {"nothing available", 0, {}, {0, 0, 0}, {16, 0, 16}},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(limitContentWidth(c.available, c.insets), c.limiter);
        EXPECT_EQ(pagePadding(c.available, c.insets), c.padded);
    }
}

TEST(ContentWidth, PageExtraIsAddedOnTopOfTheMargin) {
    // The about page pushed as a page adds 16 to each side margin.
    EXPECT_EQ(pagePadding(800, {}, 0, 16), (ContentBox{166, 468, 166}));
    // The minimum passed is 0, so the whole 16 is the extra; with the usual minimum as well, each
    // side would be 32.
    EXPECT_EQ(pagePadding(400, {}, 0, 16), (ContentBox{16, 368, 16}));
}

QString repeated(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(LabelTruncation, CountsCharactersNotUtf16Units) {
    const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80"); // two UTF-16 units
    // Several code points shown as one character. Counting code points, and not just UTF-16 units,
    // would already put its row above 32 and cut it.
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // The limit is 32 characters with the dots included, so a longer label keeps 29 and gains
    // three.
    struct Case {
        const char* name;
        QString label;
        QString expected;
    } cases[] = {
        {"empty", QString(), QString()},
        {"32 plain stays", repeated(QStringLiteral("a"), 32), repeated(QStringLiteral("a"), 32)},
        {"33 plain is cut to 29 and dots", repeated(QStringLiteral("a"), 33),
         repeated(QStringLiteral("a"), 29) + QStringLiteral("...")},
        // 32 characters but 33 UTF-16 units: a count of units would cut it.
        {"32 with an emoji stays", repeated(QStringLiteral("b"), 31) + rocket,
         repeated(QStringLiteral("b"), 31) + rocket},
        {"33 with an emoji is cut", rocket + repeated(QStringLiteral("c"), 32),
         rocket + repeated(QStringLiteral("c"), 28) + QStringLiteral("...")},
        // The cut falls right after the emoji: it must not split the surrogate pair.
        {"cut after an emoji keeps it whole",
         repeated(QStringLiteral("d"), 28) + rocket + repeated(QStringLiteral("e"), 10),
         repeated(QStringLiteral("d"), 28) + rocket + QStringLiteral("...")},
        {"a joined emoji counts once", repeated(QStringLiteral("f"), 31) + family,
         repeated(QStringLiteral("f"), 31) + family},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = truncateLabel(c.label);
        EXPECT_EQ(out, c.expected);
        // Measured in characters again, since a label kept whole with an emoji in it may hold more
        // than 32 UTF-16 units.
        EXPECT_LE(characterCount(out), kMaxLabelCharacters);
    }
}

// The drop slot is a gap between rows, counted while the dragged row is still in place. Taking
// that row out moves the gaps below it up by one: from 0 to slot 3 of 3 ends at 2, while from 2 to
// slot 0 stays 0.
TEST(ReorderIndex, FinalIndexFromTheDropSlot) {
    EXPECT_EQ(finalReorderIndex(0, 3, 3), 2); // first below the last
    EXPECT_EQ(finalReorderIndex(2, 0, 3), 0); // last to the top
    EXPECT_EQ(finalReorderIndex(1, 1, 3), 1);
    EXPECT_EQ(finalReorderIndex(1, 2, 3), 1); // dropped just below itself: no move
    // Bad input gives -1. A list of 3 has rows 0 to 2 but slots 0 to 3, so slot 3 is valid and 4
    // is not; an empty list has no row to move.
    EXPECT_EQ(finalReorderIndex(-1, 0, 3), -1);
    EXPECT_EQ(finalReorderIndex(3, 0, 3), -1);
    EXPECT_EQ(finalReorderIndex(0, 4, 3), -1);
    EXPECT_EQ(finalReorderIndex(0, 0, 0), -1);
}

struct ReorderCase {
    const char* name;
    int from;
    int drop;
    QStringList order;
    int reportedTo; // -1: nothing reported
};

TEST(ReorderListModel, MovesTheCopyAndReportsTheFinalIndex) {
    const QStringList start{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // The second number is a drop slot and the last one a final index, so they differ on the way
    // down: row 0 into slot 2 ends at 1.
    const ReorderCase cases[] = {
        {"first below the last", 0, 3, {"2", "3", "1"}, 2},
        {"last to the top", 2, 0, {"3", "1", "2"}, 0},
        {"one down", 0, 2, {"2", "1", "3"}, 1},
        {"onto itself", 1, 1, start, -1},
        {"out of range", 0, 7, start, -1},
    };
    for (const ReorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReorderListModel model;
        model.setKeys(start);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reported(&model, &ReorderListModel::reordered);
        // The result says whether something moved, so a valid drop onto itself returns false just
        // like one out of range.
        EXPECT_EQ(model.drop(c.from, c.drop), c.reportedTo >= 0);
        EXPECT_EQ(model.keys(), c.order);
        // A drop that changes nothing has to stay silent on both signals, or a listener would act
        // on a move that never took place.
        if (c.reportedTo < 0) {
            EXPECT_EQ(reported.count(), 0);
            EXPECT_EQ(moved.count(), 0);
            continue;
        }
        ASSERT_EQ(reported.count(), 1);
        EXPECT_EQ(reported.at(0).at(0).toInt(), c.from);
        EXPECT_EQ(reported.at(0).at(1).toInt(), c.reportedTo);
        // The view is told of one row move, which also lets it keep its other rows as they are.
        EXPECT_EQ(moved.count(), 1);
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.data(model.index(row), ReorderListModel::KeyRole).toString(), c.order.at(row));
        }
    }
}

// A new list is compared with the one passed last, not with the order now shown. After the drop
// the model holds 2, 3, 1, yet passing 1, 2, 3 again is no news and is ignored.
TEST(ReorderListModel, KeepsItsCopyUntilTheScreenPassesADifferentList) {
    const QStringList start{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    ReorderListModel model;
    model.setKeys(start);
    ASSERT_TRUE(model.drop(0, 3));
    // A rebuild before the store has written the move passes the old list again: the
    // dropped order must not jump back.
    model.setKeys(start);
    EXPECT_EQ(model.keys(), (QStringList{"2", "3", "1"}));
    model.setKeys({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("4")});
    EXPECT_EQ(model.keys().size(), 4);
}

// Has the fingerprint and alias of onlineDevice() but another ip and type and no model, so each
// expected tile shows which of the two it was filled from.
FavoriteDevice storedFavorite() {
    FavoriteDevice f;
    f.fingerprint = QStringLiteral("AA");
    f.alias = QStringLiteral("desk");
    f.ip = QStringLiteral("127.0.0.5");
    f.deviceType = DeviceType::linux;
    return f;
}

Device onlineDevice() {
    Device d;
    d.ip = QStringLiteral("127.0.0.9");
    d.fingerprint = QStringLiteral("AA");
    d.alias = QStringLiteral("desk");
    d.deviceType = DeviceType::windows;
    d.deviceModel = QStringLiteral("ThinkStation");
    return d;
}

// Handed to deviceTileView to name a type when no model is known. The test devices have two types,
// so everything but linux may read Windows.
QString label(DeviceType type) {
    return type == DeviceType::linux ? QStringLiteral("Linux") : QStringLiteral("Windows");
}

TEST(DeviceTile, TitleBadgeAndSubtitleByTable) {
    // The edited alias has to win over the stored one, which both devices still carry.
    FavoriteDevice renamed = storedFavorite();
    renamed.editedAlias = QStringLiteral("my desk");
    FavoriteDevice withModel = storedFavorite();
    withModel.deviceModel = QStringLiteral("NUC");
    // An online device supplies the ip, type and model; otherwise the stored favourite does, and
    // the type label steps in if it has no model. An unpaired peer gets a star after its name in
    // place of the badge.
    struct Case {
        const char* name;
        FavoriteDevice favorite;
        std::optional<Device> online;
        bool showStatus;
        bool paired;
        DeviceTileView expected;
    } cases[] = {
        {"online unpaired peer: star, no badge",
         storedFavorite(),
         onlineDevice(),
         true,
         false,
         {"desk *", false, true, "ThinkStation", "127.0.0.9", DeviceType::windows, false}},
        {"paired offline: offline badge, stored ip, type label",
         storedFavorite(),
         std::nullopt,
         true,
         true,
         {"desk", true, false, "Linux", "127.0.0.5", DeviceType::linux, false}},
        {"paired online: badge online, accent card",
         renamed,
         onlineDevice(),
         true,
         true,
         {"my desk", true, true, "ThinkStation", "127.0.0.9", DeviceType::windows, true}},
        {"status not asked for",
         withModel,
         std::nullopt,
         false,
         true,
         {"desk", false, false, "NUC", "127.0.0.5", DeviceType::linux, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deviceTileView(c.favorite, c.online, c.showStatus, c.paired, label), c.expected);
    }
}

TEST(AppIcon, SizeByPixelRatio) {
    const struct {
        double ratio;
        const char* file;
    } cases[] = {
        {1.0, "assets/img/app_icon_256.png"},
        {1.25, "assets/img/app_icon_512.png"},
        {2.0, "assets/img/app_icon_512.png"},
        {2.01, "assets/img/app_icon_1024.png"},
        {3.0, "assets/img/app_icon_1024.png"},
        {0.0, "assets/img/app_icon_256.png"},
        {std::numeric_limits<double>::quiet_NaN(), "assets/img/app_icon_256.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(appIconAsset(c.ratio), QString::fromLatin1(c.file));
    }
}

TEST(AppIcon, EveryChosenFileShips) {
    // One ratio for each of the three sizes, looked up in the source tree, so a renamed or deleted
    // image fails here.
    for (double ratio : {1.0, 2.0, 3.0}) {
        EXPECT_TRUE(QFile::exists(QStringLiteral(TAVRIMEX_SOURCE_DIR "/") + appIconAsset(ratio))) << ratio;
    }
}

} // namespace
} // namespace tavrimex
