// The method codec reads every value that crosses the engine's C ABI. Decoding must never
// read past the input, and whatever decodes must encode to a form that decodes to the same
// bytes again.
#include "fuzz_support.h"
#include "method_codec.h"

using namespace tavrimex;
using namespace tavrimex::codec;

namespace {

template <typename T, typename Decode, typename Encode>
void checkStable(const std::optional<T>& decoded, Decode decode, Encode encode) {
    if (!decoded) {
        return;
    }
    const Bytes once = encode(*decoded);
    std::string error;
    const auto again = decode(ByteView(once), &error);
    if (!again) {
        fuzz::fail("an encoded value does not decode");
    }
    if (encode(*again) != once) {
        fuzz::fail("encoding is not stable across a round trip");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    std::string error;
    checkStable(
        decodeValue(bytes, &error), [](ByteView b, std::string* e) { return decodeValue(b, e); },
        [](const EncodableValue& v) { return encodeValue(v); });
    checkStable(
        decodeMethodCall(bytes, &error), [](ByteView b, std::string* e) { return decodeMethodCall(b, e); },
        [](const MethodCall& c) { return encodeMethodCall(c); });
    checkStable(
        decodeAnswer(bytes, &error), [](ByteView b, std::string* e) { return decodeAnswer(b, e); },
        [](const MethodAnswer& a) { return encodeAnswer(a); });
    return 0;
}
