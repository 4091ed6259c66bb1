/*
 * Pins down the record types that describe devices and power actions, and the rules for turning
 * them into JSON and back. Two helpers give small well-formed records, which the tests then alter
 * one field at a time. Decoding is strict about types and required keys, fills in defaults for
 * optional ones and cuts overlong text instead of refusing it. The later tests build the device
 * shown to the user from a stored favourite or from this computer's own state.
 */
#include "core/records/device.h"
#include "core/records/device_info.h"
#include "core/records/peer_text.h"
#include "core/records/power_action.h"

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

// Leaves out the optional keys so that the defaults can be seen, and writes the fingerprint in
// upper case so that its lower-casing can be checked.
Json favoriteJson() {
    return Json::parse(R"({"id":"a1","fingerprint":"ABCDEF","ip":"10.0.0.2","port":41285,"alias":"Desk",
                          "deviceType":"windows"})");
}

Json deviceJson() {
    return Json::parse(
        R"({"ip":"10.0.0.3","port":41285,"fingerprint":"ff","alias":"Laptop","deviceType":"mac"})");
}

} // namespace

TEST(PowerActionTest, NamesBitsAndLookupsFollowTheActionTable) {
    struct Row {
        PowerAction action;
        const char* name;
        const char* wire;
        int bit;
        bool goingAway;
    };
    // Each row's bit is double the one before, from 1 to 512. These bits make up the stored and
    // exchanged masks, so renumbering an action would change the meaning of masks that already
    // exist.
    const Row rows[] = {
        {PowerAction::wake, "wake", "wake", 1, false},
        {PowerAction::sleep, "sleep", "sleep", 2, true},
        {PowerAction::lock, "lock", "lock", 4, false},
        {PowerAction::displayOn, "displayOn", "display-on", 8, false},
        {PowerAction::displayOff, "displayOff", "display-off", 16, false},
        {PowerAction::restart, "restart", "restart", 32, true},
        {PowerAction::shutdown, "shutdown", "shutdown", 64, true},
        {PowerAction::logout, "logout", "logout", 128, true},
        {PowerAction::keepAwake, "keepAwake", "keep-awake", 256, false},
        {PowerAction::keepAwakeStop, "keepAwakeStop", "keep-awake-stop", 512, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(powerActionName(row.action), QLatin1String(row.name));
        EXPECT_EQ(powerActionWireName(row.action), QLatin1String(row.wire));
        EXPECT_EQ(permissionBit(row.action), row.bit);
        EXPECT_EQ(isGoingAway(row.action), row.goingAway);
        EXPECT_EQ(powerActionFromName(QLatin1String(row.name)), row.action);
        EXPECT_EQ(powerActionFromWireName(QLatin1String(row.wire)), row.action);
    }
    // Lookups are exact: case and the other naming scheme do not match.
    EXPECT_FALSE(powerActionFromName(QStringLiteral("Sleep")));
    // "display-on" is a valid wire name but not an action name, and the next check does the
    // reverse. Only displayOn, displayOff, keepAwake and keepAwakeStop differ between the two
    // schemes.
    EXPECT_FALSE(powerActionFromName(QStringLiteral("display-on")));
    EXPECT_FALSE(powerActionFromWireName(QStringLiteral("displayOn")));
    EXPECT_FALSE(powerActionFromWireName(QString()));
}

// The ten bits add up to 1023, and taking away wake's bit 1 leaves 1022. A mask of 0 allows
// nothing, so it must not be mistaken for an absent mask, which reads as the default.
TEST(PowerActionTest, DefaultMaskAllowsEverythingButWake) {
    EXPECT_EQ(defaultAllowedActions(), 1022);
    EXPECT_FALSE(isActionAllowed(1022, PowerAction::wake));
    for (PowerAction a : kAllPowerActions) {
        if (a != PowerAction::wake) {
            EXPECT_TRUE(isActionAllowed(1022, a)) << powerActionName(a).toStdString();
        }
        EXPECT_FALSE(isActionAllowed(0, a));
    }
}

TEST(DeviceTypeTest, UnknownNamesReadAsUnknown) {
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("windows")), DeviceType::windows);
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("thisDevice")), DeviceType::thisDevice);
    // Matching is case-sensitive, so even a familiar name in another case reads as unknown instead
    // of failing.
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("Windows")), DeviceType::unknown);
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("toaster")), DeviceType::unknown);
    EXPECT_EQ(deviceTypeText(DeviceType::linux), QStringLiteral("DeviceType.linux"));
    EXPECT_EQ(deviceTypeBit(DeviceType::windows), 8);
}

// A required key that is absent, null or of the wrong type makes the record malformed, and so does
// a wrong type in an optional one. Null in an optional key is accepted. Unknown keys and unknown
// device type names are tolerated, so a record with newer content still loads.
TEST(RecordJsonTest, FavoriteDecodingAppliesTheReadingRules) {
    struct Case {
        const char* name;
        const char* key;
        Json value; // discarded() removes the key
        bool malformed;
    };
    const Json removed = Json(Json::value_t::discarded);
    // The port must be a whole number that fits an int: 1.5 is not rounded, and 1LL << 40, about
    // 1.1 million million, is not truncated. A single wrong element spoils the whole MAC list.
    const Case cases[] = {
        {"missing required id", "id", removed, true},
        {"null required ip", "ip", nullptr, true},
        {"port as text", "port", "41285", true},
        {"port as fraction", "port", 1.5, true},
        {"port beyond int", "port", 1LL << 40, true},
        {"alias as number", "alias", 7, true},
        {"null device type", "deviceType", nullptr, true},
        {"device type as number", "deviceType", 3, true},
        {"unknown device type", "deviceType", "toaster", false},
        {"hideDevice as text", "hideDevice", "yes", true},
        {"mac list with a number", "macAddresses", Json::parse("[\"aa\", 1]"), true},
        {"mac list as text", "macAddresses", "aa", true},
        {"unknown extra key", "somethingNew", "x", false},
        {"null optional pairId", "pairId", nullptr, false},
        {"null mask", "allowedPowerActions", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a fresh copy keeps one case's change from leaking into the next.
        Json j = favoriteJson();
        if (c.value.is_discarded()) {
            j.erase(c.key);
        } else {
            j[c.key] = c.value;
        }
        if (c.malformed) {
            EXPECT_THROW(favoriteDeviceFromJson(j), MappingError);
        } else {
            EXPECT_NO_THROW(favoriteDeviceFromJson(j));
        }
    }
}

// The limit counts code points, but the cut falls back to the last boundary between whole visible
// characters. The result can therefore be shorter than the limit.
TEST(PeerTextTest, CutsAtAWholeCharacter) {
    const QString e = QString::fromUtf8("\xC3\xA9");            // é, one code unit
    const QString eCombined = QString::fromUtf8("e\xCC\x81");   // e and a combining acute
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"); // ZWJ sequence
    struct Case {
        const char* name;
        QString text;
        int max;
        QString expected;
    };
    // In the mark case the limit of 3 would keep the e and lose its accent, so both go and "ab" is
    // left. The emoji sequence is three code points after the "a", four in all, so it is dropped
    // whole. A base letter with 40 marks is one character longer than the limit, and dropping it
    // would leave nothing, so there the cut is made after four code points.
    const std::vector<Case> cases = {
        {"shorter stays", QStringLiteral("Desk"), 8, QStringLiteral("Desk")},
        {"exactly the limit stays", QStringLiteral("Desk"), 4, QStringLiteral("Desk")},
        {"plain text is cut", QStringLiteral("Desktop"), 4, QStringLiteral("Desk")},
        {"code points, not code units", grin.repeated(5), 3, grin.repeated(3)},
        {"a pair is never split", QStringLiteral("ab") + grin, 3, QStringLiteral("ab") + grin},
        {"a letter keeps its mark", QStringLiteral("ab") + eCombined + QStringLiteral("z"), 3,
         QStringLiteral("ab")},
        {"an emoji sequence is not split", QStringLiteral("a") + family + QStringLiteral("b"), 3,
         QStringLiteral("a")},
        {"a cluster longer than the limit is cut at a code point",
         QStringLiteral("e") + QString(40, QChar(0x0301)), 4,
         QStringLiteral("e") + QString(3, QChar(0x0301))},
        {"precomposed letters", e.repeated(70), kMaxAliasLength, e.repeated(kMaxAliasLength)},
        {"nothing", QString(), 3, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutToCharacters(c.text, c.max), c.expected) << c.name;
    }
}

// Oversized values are shortened on reading, not rejected, so a stored record cannot bring in more
// than the limits allow and still loads.
TEST(RecordJsonTest, StoredDevicesHoldNoMoreThanADescriptionMay) {
    Json j = favoriteJson();
    j["alias"] = std::string(1'000'000, 'a');
    j["deviceModel"] = std::string(100'000, 'm');
    Json macs = Json::array();
    for (int i = 0; i < 1000; ++i) {
        // One hundred letters f form no MAC address, yet the entry is only shortened. Decoding
        // limits the length and the number of entries but does not check their form.
        macs.push_back(std::string(100, 'f'));
    }
    j["macAddresses"] = macs;
    const FavoriteDevice favorite = favoriteDeviceFromJson(j);
    EXPECT_EQ(favorite.alias, QString(kMaxAliasLength, u'a'));
    EXPECT_EQ(favorite.deviceModel, QString(kMaxDeviceModelLength, u'm'));
    ASSERT_TRUE(favorite.macAddresses);
    EXPECT_EQ(favorite.macAddresses->size(), kMaxMacAddresses);
    EXPECT_EQ(favorite.macAddresses->front(), QString(kMaxMacAddressLength, u'f'));
}

TEST(RecordJsonTest, FavoriteDefaultsAndRoundTrip) {
    const FavoriteDevice f = favoriteDeviceFromJson(favoriteJson());
    // Both masks fall back to the default of 1022 when their keys are absent.
    EXPECT_EQ(f.allowedPowerActions, 1022);
    EXPECT_EQ(f.remoteAllowedPowerActions, 1022);
    EXPECT_FALSE(f.hideDevice);
    EXPECT_FALSE(f.pairId);
    EXPECT_FALSE(f.macAddresses);
    EXPECT_FALSE(f.editedAlias);
    EXPECT_EQ(f.fingerprint, QStringLiteral("abcdef")) << "fingerprints are lower-cased where they enter";

    FavoriteDevice full = f;
    full.editedAlias = QStringLiteral("Büro");
    full.pairId = QStringLiteral("0123456789abcdef0123456789abcdef");
    full.macAddresses = QStringList{QStringLiteral("AA:BB:CC:DD:EE:FF")};
    full.hideDevice = true;
    // 6 is sleep (2) plus lock (4), a value that differs from the default and so shows that the
    // mask is really written and read.
    full.allowedPowerActions = 6;
    const Json written = toJson(full);
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) {
        keys.push_back(it.key());
    }
    // The order is compared as well as the names, so keys must be written in exactly this
    // sequence.
    const std::vector<std::string> expected = {"id",
                                               "fingerprint",
                                               "ip",
                                               "port",
                                               "alias",
                                               "deviceType",
                                               "deviceModel",
                                               "macAddresses",
                                               "pairId",
                                               "allowedPowerActions",
                                               "remoteAllowedPowerActions",
                                               "hideDevice",
                                               "editedAlias"};
    EXPECT_EQ(keys, expected);
    // An unset model is written as null instead of being left out, so the key is present either
    // way.
    EXPECT_TRUE(written["deviceModel"].is_null());
    // Goes through the serialised bytes and not just the Json object, so the non-ASCII alias must
    // survive encoding too.
    EXPECT_EQ(favoriteDeviceFromJson(json::parse(json::dump(written))), full);
}

TEST(RecordJsonTest, DeviceDefaultsAndFailures) {
    const Device d = deviceFromJson(deviceJson());
    EXPECT_TRUE(d.allowWakeOnLan);
    EXPECT_EQ(d.allowedPowerActions, 1022);
    EXPECT_EQ(deviceFromJson(toJson(d)), d);

    Json noPort = deviceJson();
    // A device without a port is malformed, because no default is filled in for it.
    noPort.erase("port");
    EXPECT_THROW(deviceFromJson(noPort), MappingError);
    // The top-level value must be an object, and an array is reported with the same exception type
    // as a bad field.
    EXPECT_THROW(deviceFromJson(Json::array()), MappingError);
    EXPECT_THROW(json::parse(QByteArray("{\"ip\":\"\xff\"}")), MappingError) << "ill-formed UTF-8";
    EXPECT_THROW(json::parse(QByteArray("{\"ip\":")), MappingError);

    // A stored record that does not parse is logged with this text: it names where, never
    // what (a favourite holds its pairing identifier).
    try {
        json::parse(QByteArray(R"({"pairId":"0123456789abcdef0123)"));
        ADD_FAILURE() << "a cut record must not parse";
    } catch (const MappingError& e) {
        // The text is 31 bytes long: 11 up to and including the opening quote of the value, then
        // 20 digits. The error is therefore placed at byte 32, just past the end, and none of the
        // digits appear in the message.
        EXPECT_EQ(std::string(e.what()), "invalid JSON: syntax error at byte 32 (json error 101)");
    }
}

// The address comes from the argument and not from the favourite's stored 10.0.0.2. The mask is
// the remote one, 4 for lock alone, while the favourite's own mask still holds 1022 and must not
// be used.
TEST(DeviceConversionTest, FromFavoriteUsesTheEditedAliasAndRemoteMask) {
    FavoriteDevice f = favoriteDeviceFromJson(favoriteJson());
    f.editedAlias = QStringLiteral("Office");
    f.remoteAllowedPowerActions = 4;
    f.macAddresses = QStringList{QString(), QString()};
    const Device d = deviceFromFavorite(f, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(d.ip, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(d.alias, QStringLiteral("Office"));
    EXPECT_EQ(d.allowedPowerActions, 4);
    EXPECT_FALSE(d.allowWakeOnLan) << "only empty MAC texts means no wake";

    // One non-empty entry is enough to allow waking. macAddressesOf drops the empty text and the
    // repeated "aa" and keeps the order of the rest.
    f.macAddresses = QStringList{QStringLiteral("aa"), QString(), QStringLiteral("aa"), QStringLiteral("bb")};
    EXPECT_TRUE(deviceFromFavorite(f, QStringLiteral("10.0.0.9")).allowWakeOnLan);
    EXPECT_EQ(macAddressesOf(f.macAddresses), (QStringList{QStringLiteral("aa"), QStringLiteral("bb")}));
}

TEST(ThisDeviceViewTest, PlaceholdersWhileStoppedAndWithoutAddress) {
    // The raw type is unknown while the build's is linux, so the check on the running device can
    // tell which of the two was used.
    const DeviceInfo info =
        deriveDeviceInfo({DeviceType::unknown, QStringLiteral("Linux")}, DeviceType::linux);
    // Without server information the port becomes -1, which no real port can be, and the alias a
    // dash. The empty address list gives the dash for the address.
    const Device stopped = thisDeviceView({}, std::nullopt, QStringLiteral("ab"), info);
    EXPECT_EQ(stopped.ip, QStringLiteral("-"));
    EXPECT_EQ(stopped.port, -1);
    EXPECT_EQ(stopped.alias, QStringLiteral("-"));
    // Of several local addresses the first in the list is shown, so the caller's order decides.
    const Device running =
        thisDeviceView({QStringLiteral("192.0.2.4"), QStringLiteral("192.0.2.5")},
                       RunningServerInfo{41285, QStringLiteral("Desk")}, QStringLiteral("ab"), info);
    EXPECT_EQ(running.ip, QStringLiteral("192.0.2.4"));
    EXPECT_EQ(running.port, 41285);
    EXPECT_EQ(running.alias, QStringLiteral("Desk"));
    EXPECT_EQ(running.deviceType, DeviceType::linux) << "the build's type, not the raw value's";
    EXPECT_EQ(running.deviceModel, QStringLiteral("Linux"));
    // A null computer name falls back to the fixed alias, so the device is never left without a
    // name.
    EXPECT_EQ(defaultDeviceAlias(QString()), QStringLiteral("My Device"));
    EXPECT_EQ(defaultDeviceAlias(QStringLiteral("desk")), QStringLiteral("desk"));
}
