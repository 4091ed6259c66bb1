/*
 * Drives the method codec through its free functions, turning values, calls and answers into bytes
 * and back. Well-formed samples must come back equal, and two integer samples are also decoded
 * from hand-written bytes to pin the layout. Broken input is cut from valid messages, written by
 * hand or drawn from a random generator, and has to be refused without a crash or a read past the
 * end. The value tests go through roundTrip, and nestedMapSample supplies the same nested content
 * to several tests, so changing it changes what they cover.
 */
#include "method_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace tavrimex::codec;

namespace {

// A failed decode is reported here and replaced by a marker string, so the caller's comparison
// fails too and the remaining values are still tried, instead of an empty optional being
// dereferenced.
EncodableValue roundTrip(const EncodableValue& v) {
    std::string error;
    auto decoded = decodeValue(encodeValue(v), &error);
    EXPECT_TRUE(decoded.has_value()) << error;
    return decoded.value_or(EncodableValue("<decode failed>"));
}

EncodableValue nestedMapSample() {
    // The keys are deliberately mixed: strings, a 64-bit integer and, in the outer map, an empty
    // list. A codec that took map keys to be strings would fail on this sample.
    EncodableMap inner{{EncodableValue("displayOn"), EncodableValue(true)},
                       {EncodableValue(std::int64_t{7}), EncodableValue(EncodableList{1, "x", nullptr})}};
    return EncodableMap{{EncodableValue("inner"), EncodableValue(inner)},
                        {EncodableValue("empty"), EncodableValue(EncodableMap{})},
                        {EncodableValue(EncodableList{}), EncodableValue(EncodableBytes{0, 255})}};
}

} // namespace

TEST(MethodCodec, EveryTypeAndEdgeValueRoundTrips) {
    const std::vector<EncodableValue> values = {
        EncodableValue(),
        EncodableValue(true),
        EncodableValue(false),
        EncodableValue(0),
        EncodableValue(-1),
        EncodableValue(std::numeric_limits<std::int32_t>::min()),
        EncodableValue(std::numeric_limits<std::int32_t>::max()),
        EncodableValue(std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1),
        EncodableValue(std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1),
        EncodableValue(std::numeric_limits<std::int64_t>::min()),
        EncodableValue(std::numeric_limits<std::int64_t>::max()),
        EncodableValue(0.0),
        EncodableValue(-0.0),
        EncodableValue(3.141592653589793),
        EncodableValue(std::numeric_limits<double>::infinity()),
        EncodableValue(std::numeric_limits<double>::denorm_min()),
        EncodableValue(""),
        EncodableValue("Schlafmodus für Wohnzimmer-PC ✓ 電源 🖥"),
        EncodableValue(std::string("nul\0inside", 10)),
        EncodableValue(std::string(300, 'a')), // size needs two length bytes
        EncodableValue(EncodableBytes{}),
        EncodableValue(EncodableBytes{0, 1, 2, 254, 255}),
        EncodableValue(EncodableList{}),
        EncodableValue(EncodableList{nullptr, true, 1, std::int64_t{1} << 40, 1.5, "s", EncodableList{}}),
        EncodableValue(EncodableMap{}),
        nestedMapSample(),
    };
    for (const auto& v : values) {
        EXPECT_EQ(roundTrip(v), v) << "type " << static_cast<int>(v.type());
    }
    // Negative zero keeps its sign bit.
    EXPECT_TRUE(std::signbit(roundTrip(EncodableValue(-0.0)).asDouble()));
    // NaN stands apart from the table above because it compares unequal to itself, so an equality
    // check could not pass even when the bits survive.
    EXPECT_TRUE(std::isnan(roundTrip(EncodableValue(std::nan(""))).asDouble()));
}

TEST(MethodCodec, IntegersUseThirtyTwoBitsWhereTheyFitAndBothWidthsDecode) {
    // Five bytes are one tag and four bytes of payload; nine are one tag and eight. The largest
    // 32-bit value plus one is the first positive number that needs the wide form.
    EXPECT_EQ(encodeValue(EncodableValue(std::numeric_limits<std::int32_t>::max())).size(), 5u);
    EXPECT_EQ(encodeValue(EncodableValue(std::numeric_limits<std::int32_t>::min())).size(), 5u);
    EXPECT_EQ(encodeValue(EncodableValue(std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)).size(),
              9u);

    // A peer that writes a small number in the 64-bit form is still understood.
    const Bytes wide = {4, 42, 0, 0, 0, 0, 0, 0, 0};
    // Tag 4 is followed by eight bytes, lowest first, so 42 sits in the first of them. The result
    // must equal a value built from a plain int, so the width used on the wire does not show in
    // comparisons.
    auto decoded = decodeValue(wide);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, EncodableValue(42));
    const Bytes narrowNegative = {3, 0xFE, 0xFF, 0xFF, 0xFF};
    // Tag 3 with the bytes FE FF FF FF, lowest first, is 0xFFFFFFFE, which is -2 in 32-bit two's
    // complement. Reading it unsigned would give 4294967294.
    EXPECT_EQ(decodeValue(narrowNegative)->asInt(), -2);
}

TEST(MethodCodec, MapKeepsOrderAndFindsStringKeys) {
    const EncodableValue v = nestedMapSample();
    const auto decoded = roundTrip(v);
    ASSERT_TRUE(decoded.isMap());
    // "inner" is the first pair in the sample, so finding it in front shows that decoding did not
    // sort or rehash the pairs.
    EXPECT_EQ(decoded.asMap().front().first, EncodableValue("inner"));
    ASSERT_NE(decoded.find("inner"), nullptr);
    EXPECT_EQ(*decoded.find("inner")->find("displayOn"), EncodableValue(true));
    EXPECT_EQ(decoded.find("missing"), nullptr);
    // Looking up a key in something that is not a map gives null, as a missing key does, so
    // callers can search a value before checking its type.
    EXPECT_EQ(EncodableValue(1).find("inner"), nullptr);
}

TEST(MethodCodec, CallsAndAnswersRoundTrip) {
    const std::vector<MethodCall> calls = {
        {"sleep", {}},
        {"setDisplayOn", EncodableMap{{EncodableValue("displayOn"), EncodableValue(false)}}},
        {"", EncodableList{1, 2}},
    };
    for (const auto& call : calls) {
        auto decoded = decodeMethodCall(encodeMethodCall(call));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, call);
    }

    const std::vector<MethodAnswer> answers = {
        MethodAnswer::success(true),
        MethodAnswer::success({}),
        MethodAnswer::success(nestedMapSample()),
        MethodAnswer::error("windowsApiError", "LockWorkStation failed: Windows error 5"),
        MethodAnswer::error("invalidArguments", std::nullopt, EncodableList{1}),
        MethodAnswer::error("", ""),
        MethodAnswer::notImplemented(),
    };
    for (const auto& answer : answers) {
        auto decoded = decodeAnswer(encodeAnswer(answer));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, answer);
    }
    // Not implemented has no tag of its own: it is the empty message. This is why an empty answer
    // must decode, while an empty value or call must not.
    EXPECT_TRUE(encodeAnswer(MethodAnswer::notImplemented()).empty());
}

TEST(MethodCodec, EveryTruncationOfAValidMessageIsRejected) {
    // Each message holds nested content, so the cuts below fall inside tags, lengths, strings and
    // containers. Every prefix shorter than the whole is tried, beginning with the empty one where
    // that is invalid.
    const Bytes value = encodeValue(nestedMapSample());
    const Bytes call = encodeMethodCall({"setDisplayOn", nestedMapSample()});
    const Bytes answer = encodeAnswer(MethodAnswer::error("code", "message", nestedMapSample()));
    for (std::size_t n = 0; n < value.size(); ++n) {
        // Copy into an exactly sized buffer so a read past the end shows under the sanitizers.
        const Bytes prefix(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n));
        std::string error;
        EXPECT_FALSE(decodeValue(prefix, &error)) << n;
        EXPECT_FALSE(error.empty());
    }
    for (std::size_t n = 0; n < call.size(); ++n) {
        EXPECT_FALSE(decodeMethodCall(Bytes(call.begin(), call.begin() + static_cast<std::ptrdiff_t>(n))))
            << n;
    }
    // Length 0 is the valid "not implemented" answer; every other prefix is broken.
    for (std::size_t n = 1; n < answer.size(); ++n) {
        EXPECT_FALSE(decodeAnswer(Bytes(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(n))))
            << n;
    }
}

TEST(MethodCodec, MalformedInputIsRejectedWithAReason) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each entry breaks one rule. The string announces 10 bytes and brings 1; the map announces 2
    // pairs and brings one, null to null. With seven bits of size per byte, the forged list count
    // is 2^63 - 1, which must be refused before memory is reserved for it, and the last size byte
    // of the next case sets bit 64, one past what fits.
    const std::vector<Case> cases = {
        {"unknown tag", {200}},
        {"trailing byte", {0, 0}},
        {"string longer than input", {6, 10, 'a'}},
        {"forged huge list count", {8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"size beyond 64 bits", {6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}},
        {"map count exceeding pairs", {9, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeValue(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_FALSE(decodeMethodCall(encodeValue(EncodableValue(EncodableList{1, 2}))))
        << "call without a string name";
    Bytes nonStringName = encodeValue(EncodableValue(1));
    // The appended 0 is a null argument, so the message is complete and the integer in the name's
    // place is its one defect.
    nonStringName.push_back(0);
    EXPECT_FALSE(decodeMethodCall(nonStringName));
    EXPECT_FALSE(decodeAnswer(Bytes{7})) << "unknown answer tag";
    // Tag 1 opens an error answer, followed by code, message and details. All three parts are well
    // formed; the code is the integer 5 where a string belongs.
    Bytes badCode{1};
    for (const auto& part : {EncodableValue(5), EncodableValue("m"), EncodableValue()}) {
        const Bytes b = encodeValue(part);
        badCode.insert(badCode.end(), b.begin(), b.end());
    }
    EXPECT_FALSE(decodeAnswer(badCode)) << "error code not a string";
}

TEST(MethodCodec, DeepNestingIsRejectedInsteadOfExhaustingTheStack) {
    Bytes deep(100000, 8); // lists of one list of one list ...
    deep.insert(deep.begin() + 1, 1);
    // The bytes become 8, 1, 8, 1 and so on, a list tag and a count of one each time, which makes
    // about 50,000 nested lists.
    for (std::size_t i = 1; i < deep.size(); i += 2) {
        deep[i] = 1;
    }
    std::string error;
    EXPECT_FALSE(decodeValue(deep, &error));
    // The input also ends on a list tag without a count, so a mere failure would prove little. The
    // text shows that the depth limit stopped the decoder before it got to that end.
    EXPECT_NE(error.find("nested"), std::string::npos) << error;

    // A null wrapped in exactly kMaxNestingDepth lists must still pass, which catches a limit that
    // is off by one on the strict side.
    EncodableValue allowed;
    for (int i = 0; i < kMaxNestingDepth; ++i) {
        allowed = EncodableList{allowed};
    }
    EXPECT_EQ(roundTrip(allowed), allowed);
}

TEST(MethodCodec, RandomGarbageNeverCrashes) {
    // The fixed seed gives the same 20,000 inputs on each run with the same generator, so a crash
    // can be reproduced. Lengths run from 0 to 39 bytes.
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i) {
        Bytes b(rng() % 40);
        for (auto& x : b) {
            x = static_cast<std::uint8_t>(rng() % 12); // mostly valid tags, so decoding goes deep
        }
        (void)decodeValue(b);
        (void)decodeMethodCall(b);
        (void)decodeAnswer(b);
    }
    SUCCEED();
}
