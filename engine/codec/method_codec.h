#pragma once

#include "encodable_value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The standard method codec: the compact binary form in which every value crosses the engine's
// C ABI. Layout (all numbers little-endian, sizes and counts as unsigned LEB128):
//   value  = tag byte + payload
//     0 null | 1 true | 2 false | 3 int32 (4 bytes) | 4 int64 (8 bytes) | 5 double (8 bytes, IEEE 754)
//     6 string (size + UTF-8) | 7 bytes (size + bytes) | 8 list (count + values)
//     9 map (count + key/value pairs)
//   call   = value (string: method name) + value (arguments)
//   answer = empty (not implemented)
//          | 0 + value (success)
//          | 1 + value (string: code) + value (string or null: message) + value (details)
// Decoders reject truncated input, unknown tags, trailing bytes and nesting deeper than
// kMaxNestingDepth with an error text; they never read past the input.
namespace tavrimex::codec {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Nesting limit of lists and maps, so that hostile input cannot exhaust the stack.
inline constexpr int kMaxNestingDepth = 64;

struct MethodCall {
    std::string method;
    EncodableValue arguments;

    bool operator==(const MethodCall&) const = default;
};

// The answer to one call: success with a value, error with code, message and details, or not
// implemented (the empty answer).
struct MethodAnswer {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    EncodableValue value;  // success
    std::string errorCode; // error
    std::optional<std::string> errorMessage;
    EncodableValue errorDetails;

    static MethodAnswer success(EncodableValue value);
    static MethodAnswer error(std::string code, std::optional<std::string> message = std::nullopt,
                              EncodableValue details = {});
    static MethodAnswer notImplemented();

    bool operator==(const MethodAnswer&) const = default;
};

Bytes encodeValue(const EncodableValue& value);
Bytes encodeMethodCall(const MethodCall& call);
Bytes encodeAnswer(const MethodAnswer& answer);

// Each decoder returns nothing and, when `error` is given, stores why the input was rejected.
std::optional<EncodableValue> decodeValue(ByteView bytes, std::string* error = nullptr);
std::optional<MethodCall> decodeMethodCall(ByteView bytes, std::string* error = nullptr);
std::optional<MethodAnswer> decodeAnswer(ByteView bytes, std::string* error = nullptr);

} // namespace tavrimex::codec
