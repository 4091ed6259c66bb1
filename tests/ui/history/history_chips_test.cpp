/*
 * Checks, with plain data and no window, how history entries and favourites become an ordered list
 * of device chips, how a chosen chip is remembered while that list changes, and which entries a
 * choice leaves visible. A tap goes through rememberHistoryChoice into a record the caller owns;
 * chooseHistoryChip then reads that record against the current chips and may rewrite it. Calls on
 * one record therefore build on each other, and their order within a test matters. An index of -1
 * stands for all devices throughout.
 */
#include "history_fixtures.h"
#include "translations.h"
#include "ui/history/history_chips.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using test::entry;
using test::favorite;

// Reduces chips to their labels, so that one comparison checks wording, order and count together.
QStringList labels(const QList<HistoryDeviceFilter>& chips) {
    QStringList out;
    for (const auto& c : chips) {
        out << c.label;
    }
    return out;
}

TEST(HistoryChips, DevicesInOrderOfNewestEntryWithPairedDevicesFirstAndThisDeviceLast) {
    Translations texts;
    // Newest first: an unpaired device, this computer, paired B, unpaired again, paired A.
    const QList<PowerHistoryEntry> history = {
        entry("1", "cc", "Stranger", DeviceType::android),
        entry("2", std::nullopt),
        entry("3", "bb", "b-own-alias", DeviceType::mac),
        entry("4", "cc", "Stranger renamed"),
        entry("5", "aa", "a-own-alias"),
        entry("6", "dd"),
    };
    // Favourites order: A before B; "ee" has no entries and gets no chip.
    const QList<FavoriteDevice> favorites = {
        favorite("ee", "Never used"),
        favorite("aa", "Alpha", std::nullopt, DeviceType::windows),
        favorite("bb", "Beta", QStringLiteral("My Beta"), DeviceType::linux),
    };
    const QList<HistoryDeviceFilter> chips = buildHistoryChips(texts, history, favorites);
    // Paired chips follow the favourites list, not the entries: bb's entry 3 is newer than aa's
    // entry 5, yet Alpha comes first. Unpaired ones go by newest entry, so cc (entry 1) precedes
    // dd (entry 6).
    EXPECT_EQ(labels(chips), (QStringList{"Alpha", "My Beta", "Stranger", "Unknown", "This Device"}));
    // Stops the test on a wrong count, since the indexed checks below would read past the end of
    // the list.
    ASSERT_EQ(chips.size(), 5);
    EXPECT_EQ(chips[0].id, QStringLiteral("aa"));
    EXPECT_EQ(chips[0].deviceType, DeviceType::windows) << "the favourite's type wins over the entry's";
    EXPECT_EQ(chips[1].deviceType, DeviceType::linux);
    // cc has two entries but one chip, which takes its label and type from entry 1, not from the
    // older entry 4.
    EXPECT_EQ(chips[2].deviceType, DeviceType::android) << "the newest entry names an unpaired device";
    EXPECT_EQ(chips[3].deviceType, DeviceType::unknown);
    EXPECT_EQ(chips[4].id, std::nullopt);
    EXPECT_EQ(chips[4].deviceType, DeviceType::windows);
}

TEST(HistoryChips, EmptyHistoryHasNoChips) {
    Translations texts;
    EXPECT_TRUE(buildHistoryChips(texts, {}, {favorite("aa", "Alpha")}).isEmpty());
}

TEST(HistoryChips, DeviceLabelSkipsEmptyNames) {
    Translations texts;
    const FavoriteDevice unnamed = favorite("aa", QString(), QString());
    // The label falls from the favourite's two empty names to the entry's own name, and from an
    // empty entry name to "Unknown".
    EXPECT_EQ(historyDeviceLabel(texts, entry("1", "aa", "Own"), &unnamed), QStringLiteral("Own"));
    EXPECT_EQ(historyDeviceLabel(texts, entry("1", "aa", QString()), &unnamed), QStringLiteral("Unknown"));
    EXPECT_EQ(historyDeviceLabel(texts, entry("1", std::nullopt, "ignored"), nullptr),
              QStringLiteral("This Device"));
}

TEST(HistoryChips, LabelsAreCutPast32Characters) {
    const QString exact(32, QLatin1Char('x'));
    EXPECT_EQ(shortenHistoryLabel(exact), exact);
    // The dots count towards the limit: 33 characters become 29 plus three dots, 32 in all.
    EXPECT_EQ(shortenHistoryLabel(exact + "y"), QString(29, QLatin1Char('x')) + "...");
    // Counted in characters: 33 emoji are 66 UTF-16 units and are cut after 29 of them whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString longEmoji = emoji.repeated(33);
    EXPECT_EQ(shortenHistoryLabel(longEmoji), emoji.repeated(29) + "...");
    EXPECT_EQ(shortenHistoryLabel(emoji.repeated(32)), emoji.repeated(32));
}

// Builds chips from ids alone. A null pointer gives the chip without an id; otherwise the label
// repeats the id, which is why the expected records below hold the same word twice.
QList<HistoryDeviceFilter> chipsOf(std::initializer_list<const char*> ids) {
    QList<HistoryDeviceFilter> chips;
    for (const char* id : ids) {
        chips.push_back({id ? std::optional<QString>(id) : std::nullopt, QString::fromLatin1(id ? id : "me"),
                         DeviceType::unknown});
    }
    return chips;
}

TEST(HistoryChips, OnlyDeviceIsChosenAutomaticallyAndGivesWayToASecond) {
    RememberedHistoryFilter remembered;
    EXPECT_EQ(chooseHistoryChip(chipsOf({"aa"}), remembered), 0);
    // The record keeps the index, the number of chips at that time, and the device's id and label.
    EXPECT_EQ(remembered, (RememberedHistoryFilter{0, 1, "aa", "aa"}));
    // A second device arrives in front of it: back to all devices, the record reset.
    EXPECT_EQ(chooseHistoryChip(chipsOf({"bb", "aa"}), remembered), -1);
    EXPECT_EQ(remembered, RememberedHistoryFilter{});
    // Tapping the only chip is just as automatic as the automatic choice.
    RememberedHistoryFilter tapped;
    rememberHistoryChoice(chipsOf({"aa"}), 0, tapped);
    EXPECT_EQ(chooseHistoryChip(chipsOf({"aa", "bb"}), tapped), -1);
}

TEST(HistoryChips, ChoiceAmongSeveralFollowsTheDeviceAsChipsMove) {
    RememberedHistoryFilter remembered;
    rememberHistoryChoice(chipsOf({"aa", "bb"}), 1, remembered);
    EXPECT_EQ(remembered, (RememberedHistoryFilter{1, 2, "bb", "bb"}));
    // New devices arrive and bb's chip moves; the choice stays with bb.
    EXPECT_EQ(chooseHistoryChip(chipsOf({"cc", "aa", "dd", "bb"}), remembered), 3);
    EXPECT_EQ(remembered, (RememberedHistoryFilter{3, 4, "bb", "bb"}));
    // The this-device chip is found by its absent id.
    rememberHistoryChoice(chipsOf({"aa", nullptr}), 1, remembered);
    EXPECT_EQ(chooseHistoryChip(chipsOf({"bb", "aa", nullptr}), remembered), 2);
    // The chosen device's entries are gone: all devices.
    rememberHistoryChoice(chipsOf({"aa", "bb"}), 0, remembered);
    // bb now stands at index 0, where aa was, so going by the old index would switch to another
    // device.
    EXPECT_EQ(chooseHistoryChip(chipsOf({"bb", "cc"}), remembered), -1);
    EXPECT_EQ(remembered, RememberedHistoryFilter{});
}

TEST(HistoryChips, AllDevicesTapAndOutOfRangeChoice) {
    RememberedHistoryFilter remembered;
    rememberHistoryChoice(chipsOf({"aa", "bb"}), -1, remembered);
    EXPECT_EQ(remembered, (RememberedHistoryFilter{-1, 2, std::nullopt, std::nullopt}));
    EXPECT_EQ(chooseHistoryChip(chipsOf({"aa", "bb"}), remembered), -1);
    // Index 7 is past the two chips and is stored as all devices.
    rememberHistoryChoice(chipsOf({"aa", "bb"}), 7, remembered);
    EXPECT_EQ(remembered.index, -1);
    EXPECT_EQ(chooseHistoryChip(chipsOf({}), remembered), -1);
}

TEST(HistoryChips, VisibleEntriesOfAChoice) {
    const QList<PowerHistoryEntry> history = {entry("1", "aa"), entry("2", std::nullopt), entry("3", "bb"),
                                              entry("4", "aa"), entry("5", std::nullopt)};
    const auto chips = chipsOf({"aa", "bb", nullptr});
    // The rows are indexes into history, turned into entry ids here for readable comparisons.
    auto ids = [&](const QList<qsizetype>& rows) {
        QStringList out;
        for (qsizetype i : rows) {
            out << history[i].id;
        }
        return out;
    };
    EXPECT_EQ(ids(visibleHistoryEntries(history, chips, -1)), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(ids(visibleHistoryEntries(history, chips, 0)), (QStringList{"1", "4"}));
    EXPECT_EQ(ids(visibleHistoryEntries(history, chips, 2)), (QStringList{"2", "5"}));
}

} // namespace
} // namespace tavrimex
