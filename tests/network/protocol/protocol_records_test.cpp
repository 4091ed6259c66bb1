/*
 * Checks how the protocol's JSON bodies are read and written: which keys may be absent or null,
 * which wrong types end in MappingError, and which values are cut, lower-cased or replaced by a
 * fallback on the way in. The tests for malformed bodies spoil one thing at a time, so a failure
 * points at that change. Round trips through toJson and the matching reader compare whole records.
 */
#include "network/protocol/api_route.h"
#include "network/protocol/error_body.h"
#include "network/protocol/pair_dto.h"
#include "network/protocol/pair_id.h"
#include "network/protocol/power_action_dto.h"
#include "network/protocol/register_dto.h"

#include "core/records/peer_text.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrimex {
namespace {

// Forty hex digits in lower case; the tests that upper-case it rely on this form being the one
// that comes back.
const char* kFingerprint = "0123456789abcdef0123456789abcdef01234567";
// Thirty-two hex digits of mixed case, so reading a body with it also shows that upper-case digits
// are accepted.
const char* kPairId = "0123456789abcdef0123456789ABCDEF";

Json minimalRegister() {
    return Json{{"alias", "Desk"}, {"fingerprint", kFingerprint}, {"version", "P10"}};
}

TEST(RegisterDtoTest, OptionalKeysReadAsTheirDefaults) {
    Json json = minimalRegister();
    // Null in an optional key counts as absent, so the flag keeps its default of true; the unknown
    // key after it is ignored rather than refused.
    json["allowWakeOnLan"] = nullptr;
    json["somethingNew"] = 42;
    const RegisterDto dto = registerDtoFromJson(json);
    EXPECT_EQ(dto.alias, "Desk");
    EXPECT_EQ(dto.allowedPowerActions, 1022);
    EXPECT_TRUE(dto.allowWakeOnLan);
    EXPECT_FALSE(dto.deviceType.has_value());
    EXPECT_FALSE(dto.port.has_value());
    EXPECT_FALSE(dto.macAddresses.has_value());
    // A receiver storing the peer takes unknown for the missing type.
    EXPECT_EQ(deviceFromRegisterDto(dto, "10.0.0.2", 41285).deviceType, DeviceType::unknown);
}

// Regression: a peer's description held its alias whole (a megabyte took 20 s to lay out and
// went into every record and log line of the device).
TEST(RegisterDtoTest, APeersTextsAreCutToWhatAScreenShows) {
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    Json json = minimalRegister();
    json["alias"] = std::string(1'000'000, 'a');
    // The emoji is one code point but two UTF-16 units in a QString. With a limit of N the input
    // holds N - 1 letters and two emoji, and the expected text is N code points but N + 1 units: a
    // cut by QString length would split the first emoji.
    json["deviceModel"] = (QString(kMaxDeviceModelLength - 1, u'm') + grin + grin).toStdString();
    Json macs = Json::array();
    for (int i = 0; i < 50'000; ++i) {
        macs.push_back("aa:bb:cc:dd:ee:ff");
    }
    json["macAddresses"] = macs;
    const RegisterDto dto = registerDtoFromJson(json);
    EXPECT_EQ(dto.alias, QString(kMaxAliasLength, u'a'));
    EXPECT_EQ(dto.deviceModel, QString(kMaxDeviceModelLength - 1, u'm') + grin);
    ASSERT_TRUE(dto.macAddresses);
    EXPECT_EQ(dto.macAddresses->size(), kMaxMacAddresses);
    // The pairing body carries the same description.
    const Json pair{{"info", json}, {"pairId", kPairId}};
    EXPECT_EQ(pairDtoFromJson(pair).info.alias, QString(kMaxAliasLength, u'a'));
}

TEST(RegisterDtoTest, WritesEveryKeyInFieldOrderAndReadsItBack) {
    RegisterDto dto;
    dto.alias = "Desk";
    dto.deviceModel = "Windows";
    dto.deviceType = DeviceType::windows;
    dto.fingerprint = kFingerprint;
    dto.port = 41285;
    dto.version = kProtocolVersion;
    dto.macAddresses = QStringList{"AA:BB:CC:DD:EE:FF"};
    dto.allowedPowerActions = 6;
    dto.allowWakeOnLan = false;
    const Json json = toJson(dto);
    // Iteration follows insertion order, which the expected list pins. A container sorted by key
    // would put macAddresses before port.
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"alias", "deviceModel", "deviceType", "fingerprint", "port",
                                        "version", "macAddresses", "allowedPowerActions", "allowWakeOnLan"}));
    EXPECT_EQ(json.at("deviceType"), "windows");
    EXPECT_EQ(registerDtoFromJson(json), dto);
    // An unset optional is written as null with its key kept; at() would throw if the key were
    // left out.
    EXPECT_TRUE(toJson(RegisterDto{}).at("deviceModel").is_null());
}

TEST(RegisterDtoTest, MalformedBodiesAreRefused) {
    const std::vector<std::pair<const char*, Json>> cases = {
        {"not an object", Json::array()},
        {"alias missing", Json{{"fingerprint", kFingerprint}, {"version", "P10"}}},
        {"alias null",
         [] {
             Json j = minimalRegister();
             // Null is refused in a required key, unlike in an optional one such as
             // allowWakeOnLan, where it reads as the default.
             j["alias"] = nullptr;
             return j;
         }()},
        {"port as text",
         [] {
             Json j = minimalRegister();
             j["port"] = "41285";
             return j;
         }()},
        {"version as number",
         [] {
             Json j = minimalRegister();
             j["version"] = 10;
             return j;
         }()},
        {"mac list with a number",
         [] {
             Json j = minimalRegister();
             j["macAddresses"] = Json::array({1});
             return j;
         }()},
        {"wake flag as text",
         [] {
             Json j = minimalRegister();
             j["allowWakeOnLan"] = "yes";
             return j;
         }()},
        {"type as number",
         [] {
             Json j = minimalRegister();
             j["deviceType"] = 3;
             return j;
         }()},
    };
    for (const auto& [name, json] : cases) {
        EXPECT_THROW(registerDtoFromJson(json), MappingError) << name;
    }
}

TEST(RegisterDtoTest, UnknownDeviceTypeNameReadsAsUnknown) {
    Json json = minimalRegister();
    // Differs from the written name only in its capital letter, so names match by exact case. An
    // unmatched text still reads, as unknown, whereas a number is refused.
    json["deviceType"] = "Windows";
    EXPECT_EQ(registerDtoFromJson(json).deviceType, DeviceType::unknown);
}

TEST(RegisterDtoTest, ProtocolVersionNeedsCapitalP) {
    EXPECT_TRUE(isAcceptedProtocolVersion("P10"));
    EXPECT_TRUE(isAcceptedProtocolVersion("P11"));
    EXPECT_FALSE(isAcceptedProtocolVersion("p10"));
    EXPECT_FALSE(isAcceptedProtocolVersion(""));
}

TEST(DeviceFromRegisterDtoTest, PortFallbackAndWakeOnLan) {
    RegisterDto dto = registerDtoFromJson(minimalRegister());
    dto.macAddresses = QStringList{"AA:BB:CC:DD:EE:FF"};
    dto.allowedPowerActions = 4;
    // 7000 is the fallback passed in. A missing port, 0 and 65536 take it, while 1 and 65535, the
    // ends of the valid range, are kept.
    for (const auto& [port, expected] : std::vector<std::pair<std::optional<int>, int>>{
             {std::nullopt, 7000}, {0, 7000}, {65536, 7000}, {1, 1}, {65535, 65535}}) {
        dto.port = port;
        EXPECT_EQ(deviceFromRegisterDto(dto, "10.0.0.2", 7000).port, expected);
    }
    Device device = deviceFromRegisterDto(dto, "10.0.0.2", 7000);
    EXPECT_EQ(device.ip, "10.0.0.2");
    EXPECT_EQ(device.fingerprint, kFingerprint);
    EXPECT_EQ(device.macAddresses, dto.macAddresses);
    EXPECT_EQ(device.allowedPowerActions, 4);
    // The dto still has its address list here; switching the flag off is what leaves the device
    // without one.
    dto.allowWakeOnLan = false;
    device = deviceFromRegisterDto(dto, "10.0.0.2", 7000);
    EXPECT_FALSE(device.macAddresses.has_value());
    EXPECT_FALSE(device.allowWakeOnLan);
}

// Fault: a peer's upper-case fingerprint was kept, so the registry could list one device twice.
TEST(RegisterDtoTest, FingerprintsEnterInLowerCase) {
    Json json = minimalRegister();
    json["fingerprint"] = QString::fromLatin1(kFingerprint).toUpper().toStdString();
    EXPECT_EQ(registerDtoFromJson(json).fingerprint, kFingerprint);
    // A dto filled in by hand bypasses the reader, so the conversion to a device has to lower-case
    // the fingerprint as well.
    RegisterDto dto = registerDtoFromJson(minimalRegister());
    dto.fingerprint = QString::fromLatin1(kFingerprint).toUpper();
    EXPECT_EQ(deviceFromRegisterDto(dto, "10.0.0.2", 7000).fingerprint, kFingerprint);
}

TEST(PairDtoTest, RoundTripsWithNestedInfo) {
    // The id contains upper-case digits and the records must compare equal, so reading keeps its
    // case, unlike that of a fingerprint.
    PairDto dto{registerDtoFromJson(minimalRegister()), kPairId};
    const Json json = toJson(dto);
    EXPECT_TRUE(json.at("info").is_object());
    EXPECT_EQ(pairDtoFromJson(json), dto);
}

TEST(PairDtoTest, RefusesMissingInfoAndPairIdsThatAreNotHex) {
    EXPECT_THROW(pairDtoFromJson(Json{{"pairId", kPairId}}), MappingError);
    EXPECT_THROW(pairDtoFromJson(Json{{"info", "x"}, {"pairId", kPairId}}), MappingError);
    // In turn: empty, 31 digits, 33 digits, 32 characters with a dash among them, and a path. Both
    // the length and the characters have to be right.
    for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                            "0123456789abcdef-123456789abcdef", "../../../../etc/passwd/0123456789a"}) {
        EXPECT_THROW(pairDtoFromJson(Json{{"info", minimalRegister()}, {"pairId", bad}}), MappingError)
            << bad;
    }
}

TEST(PowerActionDtoTest, DefaultsAndRoundTrip) {
    const PowerActionDto dto = powerActionDtoFromJson(
        Json{{"pairId", kPairId}, {"action", "keepAwakeStop"}, {"ts", 1700000000000LL}});
    EXPECT_EQ(dto.action, PowerAction::keepAwakeStop);
    EXPECT_FALSE(dto.confirmed);
    EXPECT_FALSE(dto.seconds.has_value());
    // Larger than 32 bits can hold, so a narrower field anywhere on the way would change it.
    EXPECT_EQ(dto.ts, 1700000000000LL);
    PowerActionDto full = dto;
    full.seconds = 3600;
    full.confirmed = true;
    EXPECT_EQ(powerActionDtoFromJson(toJson(full)), full);
    EXPECT_EQ(toJson(full).at("action"), "keepAwakeStop");
}

TEST(PowerActionDtoTest, MalformedBodiesAreRefused) {
    const Json base{{"pairId", kPairId}, {"action", "sleep"}, {"ts", 1}};
    // No value is converted to fit: 1.5 is not rounded for ts, and 1 does not pass for true in
    // confirmed.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
        {"wire name instead of value name", [](Json& j) { j["action"] = "keep-awake"; }},
        {"unknown action", [](Json& j) { j["action"] = "hibernate"; }},
        {"action as number", [](Json& j) { j["action"] = 1; }},
        {"ts missing", [](Json& j) { j.erase("ts"); }},
        {"ts as text", [](Json& j) { j["ts"] = "1"; }},
        {"ts fractional", [](Json& j) { j["ts"] = 1.5; }},
        {"pairId null", [](Json& j) { j["pairId"] = nullptr; }},
        {"pairId not hex", [](Json& j) { j["pairId"] = "zz23456789abcdef0123456789abcdef"; }},
        {"seconds as text", [](Json& j) { j["seconds"] = "60"; }},
        {"confirmed as number", [](Json& j) { j["confirmed"] = 1; }},
    };
    for (const auto& [name, mutate] : cases) {
        Json json = base;
        mutate(json);
        EXPECT_THROW(powerActionDtoFromJson(json), MappingError) << name;
    }
}

TEST(PairIdTest, NewIdentifiersAreLowerCaseHexAndDistinct) {
    std::set<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = newPairId();
        EXPECT_TRUE(isValidPairId(id));
        EXPECT_EQ(id, id.toLower());
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(ApiRouteTest, PathsAndTexts) {
    EXPECT_EQ(apiRoutePath(ApiRoute::keepAwake), "/kestro/remote/keep-awake");
    EXPECT_EQ(apiRoutePath(ApiRoute::info), "/kestro/remote/info");
    EXPECT_EQ(apiRouteText(ApiRoute::keepAwake), "ApiRoute.keepAwake");
    // The path uses the hyphenated name, while the same action in a JSON body is keepAwakeStop.
    EXPECT_EQ(powerRoutePath(PowerAction::keepAwakeStop), "/kestro/remote/power/keep-awake-stop");
}

TEST(ErrorBodyTest, CodeOnlyWhenGiven) {
    // The whole text is compared, which pins key order and the lack of spaces. A missing code
    // leaves its key out, where toJson of a register body would write null.
    EXPECT_EQ(json::dump(errorBody("Unpaired devices")), R"({"message":"Unpaired devices"})");
    EXPECT_EQ(json::dump(errorBody("Invalid keep-awake state", QStringLiteral("invalid-state"))),
              R"({"message":"Invalid keep-awake state","code":"invalid-state"})");
}

} // namespace
} // namespace tavrimex
