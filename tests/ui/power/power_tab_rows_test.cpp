/*
 * Feeds hand-built favourites, nearby devices and hide settings to buildPowerTabLayout and checks
 * which rows come out, in what order, and which of them are hidden. In the row matrix each layout
 * is first turned into short strings, so one comparison covers kind, name, address, order and
 * visibility together. The other tests cover this computer's card flags, the decoding of the
 * hidden-type mask, the favourites derived from a Device, and the mapping from list positions to
 * layout rows around the toggle. Each test builds its own inputs, so they can run in any order.
 */
#include "power_test_support.h"
#include "ui/power/power_tab_rows.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// Contains letters, so a case can upper-case it and get a different spelling of the same
// fingerprint.
const QString kOwnFp = QStringLiteral("0000own");

// The starting point of each case is this computer alone; a setup then adds only the favourites,
// peers or hide settings it is about. The default type, linux, is one that gets a card of its own.
PowerTabInputs baseInputs(DeviceType ownType = DeviceType::linux) {
    PowerTabInputs in;
    in.thisDevice = deviceOf(QStringLiteral("me"), ownType, kOwnFp, QStringLiteral("192.0.2.1"));
    // Differs from the device's alias "me", so an expected "T:This Device" also proves that the
    // card is named by this label and not by the alias.
    in.thisDeviceLabel = QStringLiteral("This Device");
    return in;
}

// "+F:A@ip": visible (+) or hidden (-), kind (F favourite, U unpaired, T this computer),
// name, and the online device's address when there is one.
QStringList describe(const PowerTabLayout& layout) {
    QStringList out;
    for (const PowerTabRow& r : layout.rows) {
        const char* kind = r.kind == PowerTabRow::Kind::favorite   ? "F"
                           : r.kind == PowerTabRow::Kind::unpaired ? "U"
                                                                   : "T";
        // The name comes from the row's favourite even when an online device is attached, which is
        // how the matrix tells a favourite's own name from the name its peer announces.
        QString s = QString::fromLatin1(r.hidden ? "-" : "+") + QLatin1String(kind) + QLatin1Char(':') +
                    r.favorite.displayName();
        // This computer's address is left out, so the expected strings don't depend on the address
        // set in baseInputs. A favourite with no "@" is one for which no online device was
        // matched.
        if (r.device && r.kind != PowerTabRow::Kind::thisDevice) {
            s += QLatin1Char('@') + r.device->ip;
        }
        out.push_back(s);
    }
    return out;
}

// One bit per type, joined with OR: the order of the arguments and repeats make no difference, and
// an empty list gives 0, which hides nothing.
int mask(std::initializer_list<DeviceType> types) {
    int m = 0;
    for (DeviceType t : types) {
        m |= deviceTypeBit(t);
    }
    return m;
}

} // namespace

TEST(PowerTabRowsTest, RowMatrix) {
    using T = DeviceType;
    const QString ip1 = QStringLiteral("10.0.0.1");
    const QString ip2 = QStringLiteral("10.0.0.2");
    struct Case {
        const char* name;
        // Runs on fresh inputs from baseInputs and changes them in place.
        std::function<void(PowerTabInputs&)> setup;
        QStringList rows;
        // Visible rows come first in the layout, so this is also the index of the first hidden
        // row: with 2, the rows from index 2 on are the "-" ones.
        int visibleCount;
        bool placeholder;
        // Last and defaulted, so only the cases about another own type have to name it.
        DeviceType ownType = T::linux;
    };
    const std::vector<Case> cases = {
        {"nothing but this computer", [](PowerTabInputs&) {}, {"+T:This Device"}, 1, false},
        {"this computer's type hidden: only the placeholder",
         [](PowerTabInputs& in) { in.hideDeviceTypes = mask({T::thisDevice}); },
         {"-T:This Device"},
         0,
         true},
        {"an own type that cannot be controlled has no card",
         [](PowerTabInputs&) {},
         {},
         0,
         true,
         T::android},
        {"windows computer lists itself", [](PowerTabInputs&) {}, {"+T:This Device"}, 1, false, T::windows},
        {"offline paired favourite is listed without a device",
         [](PowerTabInputs& in) { in.favorites = {favoriteOf("Mac", T::mac, "aa")}; },
         {"+F:Mac", "+T:This Device"},
         2,
         false},
        {"online favourite is listed once, as the favourite's row",
         [&](PowerTabInputs& in) {
             in.favorites = {favoriteOf("Win", T::windows, "aa")};
             in.nearby = {deviceOf("Win-peer", T::windows, "aa", ip1)};
         },
         {"+F:Win@10.0.0.1", "+T:This Device"},
         2,
         false},
        {"a fingerprint differing only in case is the same device",
         [&](PowerTabInputs& in) {
             in.favorites = {favoriteOf("Win", T::windows, "abcdef")};
             in.nearby = {deviceOf("Win-peer", T::windows, "ABCDEF", ip1)};
         },
         {"+F:Win@10.0.0.1", "+T:This Device"},
         2,
         false},
        {"favourites and peers of other types get no row",
         [&](PowerTabInputs& in) {
             in.favorites = {favoriteOf("Phone", T::android, "p1"), favoriteOf("Pad", T::ios, "p2"),
                             favoriteOf("Odd", T::unknown, "p3")};
             // A paired phone online is not offered for pairing either.
             in.nearby = {deviceOf("Phone", T::android, "p1", ip1), deviceOf("Other", T::unknown, "p4", ip2)};
         },
         {"+T:This Device"},
         1,
         false},
        {"linux favourites and peers are listed like windows",
         [&](PowerTabInputs& in) {
             in.favorites = {favoriteOf("Tux", T::linux, "t1")};
             in.nearby = {deviceOf("Tux2", T::linux, "t2", ip1)};
         },
         {"+F:Tux", "+U:Tux2@10.0.0.1", "+T:This Device"},
         3,
         false},
        {"favourites in stored order, then peers in registry order, then this computer",
         [&](PowerTabInputs& in) {
             // Neither list is in alphabetical order, and the peers' addresses run downwards too,
             // so sorting by name or by address would fail this case.
             in.favorites = {favoriteOf("B", T::mac, "b"), favoriteOf("A", T::windows, "a")};
             in.nearby = {deviceOf("Z", T::windows, "z", ip2), deviceOf("Y", T::mac, "y", ip1)};
         },
         {"+F:B", "+F:A", "+U:Z@10.0.0.2", "+U:Y@10.0.0.1", "+T:This Device"},
         5,
         false},
        {"hideUnpaired hides every peer, whatever its type's setting",
         [&](PowerTabInputs& in) {
             // No type is hidden here, so the flag alone moves the peers. They end up below this
             // computer's row because hidden rows follow all visible ones.
             in.hideUnpaired = true;
             in.favorites = {favoriteOf("Fav", T::mac, "f")};
             in.nearby = {deviceOf("P", T::windows, "p", ip1), deviceOf("Q", T::mac, "q", ip2)};
         },
         {"+F:Fav", "+T:This Device", "-U:P@10.0.0.1", "-U:Q@10.0.0.2"},
         2,
         false},
        {"hiding windows hides windows favourites and peers but not this computer",
         [&](PowerTabInputs& in) {
             // This computer is a windows one in this case, yet its card stays: it answers to the
             // thisDevice bit, not to the bit of its own system.
             in.hideDeviceTypes = mask({T::windows});
             in.favorites = {favoriteOf("W", T::windows, "w"), favoriteOf("M", T::mac, "m")};
             in.nearby = {deviceOf("P", T::windows, "p", ip1)};
         },
         {"+F:M", "+T:This Device", "-F:W", "-U:P@10.0.0.1"},
         2,
         false,
         T::windows},
        {"hiding thisDevice moves only this computer's card",
         [&](PowerTabInputs& in) {
             in.hideDeviceTypes = mask({T::thisDevice});
             in.favorites = {favoriteOf("W", T::windows, "w")};
         },
         {"+F:W", "-T:This Device"},
         1,
         false,
         T::windows},
        {"a favourite the user hid goes to the hidden section",
         [&](PowerTabInputs& in) {
             // Stored first but expected last: being hidden outweighs the stored order.
             FavoriteDevice f = favoriteOf("Hid", T::mac, "h");
             f.hideDevice = true;
             in.favorites = {f, favoriteOf("Shown", T::mac, "s")};
         },
         {"+F:Shown", "+T:This Device", "-F:Hid"},
         2,
         false},
        {"a peer heard at two addresses gets one row, the first",
         [&](PowerTabInputs& in) {
             in.nearby = {deviceOf("P", T::mac, "dup", ip1), deviceOf("P", T::mac, "DUP", ip2)};
         },
         {"+U:P@10.0.0.1", "+T:This Device"},
         2,
         false},
        {"this computer hearing itself is not a peer",
         [&](PowerTabInputs& in) { in.nearby = {deviceOf("me", T::linux, kOwnFp.toUpper(), ip1)}; },
         {"+T:This Device"},
         1,
         false},
        {"a peer without a fingerprint cannot be paired and is not listed",
         [&](PowerTabInputs& in) { in.nearby = {deviceOf("Anon", T::mac, QString(), ip1)}; },
         {"+T:This Device"},
         1,
         false},
        {"a scan shows the placeholder above the rows",
         [&](PowerTabInputs& in) {
             // The placeholder shows here with two visible rows; in the cases without a scan it
             // shows only when the visible count is 0.
             in.scanningNow = true;
             in.favorites = {favoriteOf("M", T::mac, "m")};
         },
         {"+F:M", "+T:This Device"},
         2,
         true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so nothing a setup adds carries over to the next one.
        PowerTabInputs in = baseInputs(c.ownType);
        c.setup(in);
        const PowerTabLayout layout = buildPowerTabLayout(in);
        EXPECT_EQ(describe(layout), c.rows) << c.name;
        EXPECT_EQ(layout.visibleCount, c.visibleCount) << c.name;
        EXPECT_EQ(layout.showPlaceholder, c.placeholder) << c.name;
    }
}

// A type that gets a card has exactly one of thisVisible and thisHidden set; one that doesn't has
// neither. So ios with the thisDevice bit set is not reported as hidden, and mac with only the mac
// bit set stays visible.
TEST(PowerTabRowsTest, OwnCardFlags) {
    struct Case {
        DeviceType own;
        int hideMask;
        bool ownTypeShown, thisVisible, thisHidden;
    };
    for (const Case& c : {Case{DeviceType::windows, 0, true, true, false},
                          Case{DeviceType::linux, mask({DeviceType::thisDevice}), true, false, true},
                          Case{DeviceType::mac, mask({DeviceType::mac}), true, true, false},
                          Case{DeviceType::ios, mask({DeviceType::thisDevice}), false, false, false}}) {
        PowerTabInputs in = baseInputs(c.own);
        in.hideDeviceTypes = c.hideMask;
        const PowerTabLayout l = buildPowerTabLayout(in);
        EXPECT_EQ(l.ownTypeShown, c.ownTypeShown) << int(c.own);
        EXPECT_EQ(l.thisVisible, c.thisVisible) << int(c.own);
        EXPECT_EQ(l.thisHidden, c.thisHidden) << int(c.own);
    }
}

TEST(PowerTabRowsTest, HiddenDeviceTypesReadsTheMaskInEnumOrder) {
    EXPECT_EQ(hiddenDeviceTypes(0), QList<DeviceType>{});
    // The mask is built with thisDevice first but the result starts with mac: a mask keeps no
    // order, so the list follows the enum.
    EXPECT_EQ(hiddenDeviceTypes(mask({DeviceType::thisDevice, DeviceType::mac})),
              (QList<DeviceType>{DeviceType::mac, DeviceType::thisDevice}));
    // Bits past the last type name nothing.
    EXPECT_EQ(hiddenDeviceTypes(1 << 20 | deviceTypeBit(DeviceType::windows)),
              QList<DeviceType>{DeviceType::windows});
}

// "Macs" in the name are the hardware addresses, not Mac computers; the device type stays mac
// whether or not waking is allowed.
TEST(PowerTabRowsTest, UnpairedFavoriteForKeepsMacsOnlyWhenWakeIsAllowed) {
    Device d =
        deviceOf(QStringLiteral("Peer"), DeviceType::mac, QStringLiteral("fp1"), QStringLiteral("10.0.0.9"));
    d.port = 5000;
    d.deviceModel = QStringLiteral("MacBook");
    d.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
    // Differs from the 1022 expected in allowedPowerActions, so mixing up the local mask and the
    // peer's own mask would fail the checks below.
    d.allowedPowerActions = 0x6;
    const FavoriteDevice f = unpairedFavoriteFor(d);
    // The id is derived from the fingerprint, so it stays the same when the peer's address or
    // alias changes.
    EXPECT_EQ(f.id, QStringLiteral("unpaired_fp1"));
    EXPECT_EQ(f.fingerprint, d.fingerprint);
    EXPECT_EQ(f.ip, d.ip);
    EXPECT_EQ(f.port, 5000);
    EXPECT_EQ(f.alias, d.alias);
    EXPECT_EQ(f.deviceModel, d.deviceModel);
    EXPECT_EQ(f.deviceType, DeviceType::mac);
    EXPECT_EQ(f.macAddresses, d.macAddresses);
    EXPECT_FALSE(f.pairId);
    EXPECT_FALSE(f.editedAlias);
    EXPECT_EQ(f.allowedPowerActions, 1022);
    EXPECT_EQ(f.remoteAllowedPowerActions, 0x6);
    EXPECT_FALSE(f.hideDevice);

    // The addresses are still in d, so their absence from the result is due to this flag alone.
    d.allowWakeOnLan = false;
    EXPECT_FALSE(unpairedFavoriteFor(d).macAddresses);
}

// The alias comes from the label argument, not from the device. The hardware addresses are dropped
// although the device has one, and both action masks are 1022, where an unpaired peer's remote
// mask is copied from the device.
TEST(PowerTabRowsTest, ThisComputerFavorite) {
    Device me =
        deviceOf(QStringLiteral("server alias"), DeviceType::linux, kOwnFp, QStringLiteral("192.0.2.1"));
    me.deviceModel = QStringLiteral("Linux");
    me.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
    const FavoriteDevice f = thisComputerFavorite(me, QStringLiteral("This Device"));
    EXPECT_EQ(f.id, QStringLiteral("this_device"));
    EXPECT_EQ(f.alias, QStringLiteral("This Device"));
    EXPECT_EQ(f.fingerprint, kOwnFp);
    EXPECT_EQ(f.ip, me.ip);
    EXPECT_EQ(f.port, me.port);
    EXPECT_EQ(f.deviceModel, me.deviceModel);
    EXPECT_EQ(f.deviceType, DeviceType::linux);
    EXPECT_EQ(f.allowedPowerActions, 1022);
    EXPECT_EQ(f.remoteAllowedPowerActions, 1022);
    EXPECT_FALSE(f.macAddresses);
    EXPECT_FALSE(f.pairId);
}

// The list shows the visible rows, the toggle, then the hidden rows only while open.
TEST(PowerTabRowsTest, ListRowsMapToTheLayoutAroundTheToggle) {
    // The rows themselves stay empty: the mapping has to work from the two counts alone.
    PowerTabLayout layout;
    layout.visibleCount = 2;
    layout.hiddenCount = 3;
    constexpr int t = kPowerListToggle;
    struct Case {
        const char* name;
        PowerTabLayout layout;
        bool open;
        // The expected layout index at each list position. Past the toggle the index lags the
        // position by one: with 2 visible rows, position 2 is the toggle and position 3 is layout
        // row 2.
        QList<int> tabRows;
    };
    const Case cases[] = {
        {"closed: the visible rows and the toggle", layout, false, {0, 1, t}},
        {"open: the hidden rows after the toggle", layout, true, {0, 1, t, 2, 3, 4}},
        {"nothing visible, open", PowerTabLayout{{}, false, false, false, 0, 3, true}, true, {t, 0, 1, 2}},
        {"nothing at all: the toggle alone", PowerTabLayout{}, true, {t}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Visible rows plus one for the toggle, plus the hidden rows when open: 2 + 1 = 3 closed,
        // 2 + 1 + 3 = 6 open.
        const int count = powerListRowCount(c.layout, c.open);
        QList<int> seen;
        for (int i = 0; i < count; ++i) {
            seen.push_back(powerListTabRow(c.layout, c.open, i));
        }
        EXPECT_EQ(seen, c.tabRows);
        // Positions just outside either end give -1 instead of a row or the toggle.
        EXPECT_EQ(powerListTabRow(c.layout, c.open, -1), -1);
        EXPECT_EQ(powerListTabRow(c.layout, c.open, count), -1);
    }
}
