/*
 * Checks the set of selected history ids together with the on/off mode that goes with it. In these
 * tests a true result from longPress, start, toggle, invert, end or keepOnly means that this call
 * switched the mode, so a caller can tell a switch from a mere change of the set.
 */
#include "ui/history/history_selection.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

QSet<QString> set(std::initializer_list<const char*> ids) {
    QSet<QString> out;
    for (const char* id : ids) {
        out.insert(QString::fromLatin1(id));
    }
    return out;
}

const QStringList kVisible = {"a", "b", "c"};

TEST(HistorySelection, LongPressStartsWithTheEntryAndThenOnlyAdds) {
    HistorySelection s;
    EXPECT_TRUE(s.longPress("b")) << "selection mode switched on";
    EXPECT_EQ(s.selectedIds(), set({"b"}));
    EXPECT_FALSE(s.longPress("b"));
    EXPECT_EQ(s.selectedIds(), set({"b"})) << "a long press never removes";
    EXPECT_FALSE(s.longPress("c"));
    EXPECT_EQ(s.selectedIds(), set({"b", "c"}));
    EXPECT_TRUE(s.active());
}

TEST(HistorySelection, RemovingTheLastSelectedEntryEndsSelection) {
    HistorySelection s;
    s.start("a");
    EXPECT_FALSE(s.toggle("b"));
    // The entry that began the selection has no special role: {a} grows to {a, b}, shrinks to {b},
    // and only emptying the set ends the mode.
    EXPECT_FALSE(s.toggle("a"));
    EXPECT_TRUE(s.active());
    EXPECT_TRUE(s.toggle("b")) << "nothing left selected";
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(s.selectedIds().isEmpty());
}

TEST(HistorySelection, SelectButtonStartsWithNothingAndStaysOn) {
    HistorySelection s;
    EXPECT_TRUE(s.start());
    EXPECT_TRUE(s.active());
    // An empty set does not by itself mean that the mode is off: it stays on here because nothing
    // was removed to get there.
    EXPECT_EQ(s.count(), 0);
    EXPECT_FALSE(s.start()) << "already on";
}

TEST(HistorySelection, SelectAllAndInvert) {
    HistorySelection s;
    s.start("a");
    s.selectAll(kVisible);
    EXPECT_EQ(s.selectedIds(), set({"a", "b", "c"}));
    EXPECT_TRUE(s.invert(kVisible)) << "inverting everything selects nothing and ends selection";
    EXPECT_FALSE(s.active());

    s.start("a");
    EXPECT_FALSE(s.invert(kVisible));
    EXPECT_EQ(s.selectedIds(), set({"b", "c"}));
    EXPECT_TRUE(s.active());
}

TEST(HistorySelection, EndOnlyWhenThereIsSomethingToEnd) {
    HistorySelection s;
    EXPECT_FALSE(s.end());
    s.start("a");
    EXPECT_TRUE(s.end());
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(s.end());
}

TEST(HistorySelection, SelectedEntryLeavingTheListEndsSelection) {
    HistorySelection s;
    s.start("a");
    s.toggle("c");
    EXPECT_FALSE(s.keepOnly({"a", "c", "d"})) << "new entries do not matter";
    EXPECT_TRUE(s.active());
    // One missing id is enough: a is still listed, yet the set is not trimmed to {a} but dropped.
    EXPECT_TRUE(s.keepOnly({"a", "b"})) << "c was deleted or filtered away";
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(s.selectedIds().isEmpty());
}

} // namespace
} // namespace tavrimex
