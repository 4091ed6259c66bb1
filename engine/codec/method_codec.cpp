/*
 * Turns values, method calls and answers into tagged bytes and back. Encoding runs a Writer that
 * appends to one output vector and recurses into lists and maps; decoding runs a Reader that moves
 * a position over the input view and builds values owning their data. The three public decoders
 * share decodeWith, which requires the body to consume the whole input and turns a thrown
 * DecodeError into an empty result plus text. Writer and Reader mirror each other step by step, so
 * a change to one needs the same change in the other.
 */
#include "method_codec.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tavrimex::codec {

namespace {

// These numbers are the wire format itself: renumbering one makes previously encoded bytes
// unreadable.
enum Tag : std::uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kDouble = 5,
    kString = 6,
    kBytes = 7,
    kList = 8,
    kMap = 9,
};

// A separate number space from Tag: a leading 0 means success in an answer but null in a value,
// and only the position tells them apart.
enum AnswerTag : std::uint8_t { kSuccess = 0, kError = 1 };

// Thrown inside the decoder only; the public decoders turn it into their error text.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends to a vector owned by the caller, which must outlive the Writer.
class Writer {
public:
    explicit Writer(Bytes& out) : m_out(out) {}

    void byte(std::uint8_t b) { m_out.push_back(b); }

    // Writes seven bits per byte, lowest first, with the high bit set while more follow. For 300
    // the loop emits 0xAC and leaves 2, so the bytes are AC 02; zero still gives one byte.
    void size(std::uint64_t n) {
        while (n >= 0x80) {
            m_out.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        m_out.push_back(static_cast<std::uint8_t>(n));
    }

    // Shifting the number, rather than copying its memory, gives little-endian output on any host.
    void fixed(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }

    void raw(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + n);
    }

    void value(const EncodableValue& v) {
        switch (v.type()) {
        case EncodableValue::Type::null:
            byte(kNull);
            break;
        case EncodableValue::Type::boolean:
            byte(v.asBool() ? kTrue : kFalse);
            break;
        case EncodableValue::Type::integer: {
            const std::int64_t n = v.asInt();
            // The bounds are inclusive: 2147483647 takes four bytes after the tag, 2147483648
            // takes eight.
            if (n >= std::numeric_limits<std::int32_t>::min() &&
                n <= std::numeric_limits<std::int32_t>::max()) {
                byte(kInt32);
                fixed(static_cast<std::uint32_t>(static_cast<std::int32_t>(n)), 4);
            } else {
                byte(kInt64);
                fixed(static_cast<std::uint64_t>(n), 8);
            }
            break;
        }
        case EncodableValue::Type::floating:
            byte(kDouble);
            // Copies the bit pattern instead of converting the number, so negative zero and NaN
            // bits are kept.
            fixed(std::bit_cast<std::uint64_t>(v.asDouble()), 8);
            break;
        case EncodableValue::Type::string:
            byte(kString);
            size(v.asString().size());
            raw(v.asString().data(), v.asString().size());
            break;
        case EncodableValue::Type::bytes:
            byte(kBytes);
            size(v.asBytes().size());
            raw(v.asBytes().data(), v.asBytes().size());
            break;
        case EncodableValue::Type::list:
            byte(kList);
            size(v.asList().size());
            for (const auto& item : v.asList()) {
                value(item);
            }
            break;
        case EncodableValue::Type::map:
            byte(kMap);
            size(v.asMap().size());
            // Pairs go out in stored order with duplicates kept, and a key is tagged like any
            // other value because it need not be a string.
            for (const auto& [key, item] : v.asMap()) {
                value(key);
                value(item);
            }
            break;
        }
    }

private:
    Bytes& m_out;
};

// Cursor over bytes it does not own. m_pos never exceeds the input size, because each read is
// checked first; remaining() relies on that to avoid wrapping around.
class Reader {
public:
    explicit Reader(ByteView in) : m_in(in) {}

    bool atEnd() const { return m_pos == m_in.size(); }
    std::size_t remaining() const { return m_in.size() - m_pos; }

    std::uint8_t byte() {
        need(1);
        return m_in[m_pos++];
    }

    std::uint64_t fixed(int width) {
        need(static_cast<std::size_t>(width));
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            // The byte is widened before the shift, since shifting a plain int by 32 or more is
            // undefined.
            v |= std::uint64_t{m_in[m_pos++]} << (8 * i);
        }
        return v;
    }

    std::uint64_t size() {
        std::uint64_t n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            // The tenth byte has room for bit 63 only, so anything above 1 would overflow; this
            // also refuses a continuation bit there.
            if (shift == 63 && b > 1) {
                throw DecodeError("size does not fit in 64 bits");
            }
            n |= std::uint64_t{b & 0x7Fu} << shift;
            if ((b & 0x80) == 0) {
                return n;
            }
        }
        throw DecodeError("size does not fit in 64 bits");
    }

    // A size that the remaining input can hold, at `unit` bytes per element at least; checked before
    // anything is allocated, so a forged count cannot make the decoder reserve gigabytes.
    std::size_t boundedSize(std::size_t unit) {
        const std::uint64_t n = size();
        // Dividing avoids the overflow that n * unit could have. With 5 bytes left and unit 2 the
        // limit is 2, so a count of 3 is refused.
        if (n > remaining() / unit) {
            throw DecodeError("truncated input: size exceeds the remaining bytes");
        }
        return static_cast<std::size_t>(n);
    }

    EncodableValue value(int depth = 0) {
        const std::uint8_t tag = byte();
        switch (tag) {
        case kNull:
            return {};
        case kTrue:
            return true;
        case kFalse:
            return false;
        case kInt32:
            // Going through the signed 32-bit type restores the sign: FF FF FF FF becomes -1, not
            // 4294967295.
            return std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(fixed(4)))};
        case kInt64:
            return static_cast<std::int64_t>(fixed(8));
        case kDouble:
            return std::bit_cast<double>(fixed(8));
        case kString: {
            const std::size_t n = boundedSize(1);
            // The bytes are copied as they are, without a check that they form valid UTF-8.
            std::string s(reinterpret_cast<const char*>(m_in.data() + m_pos), n);
            m_pos += n;
            return s;
        }
        case kBytes: {
            const std::size_t n = boundedSize(1);
            EncodableBytes b(m_in.begin() + static_cast<std::ptrdiff_t>(m_pos),
                             m_in.begin() + static_cast<std::ptrdiff_t>(m_pos + n));
            m_pos += n;
            return b;
        }
        case kList: {
            checkDepth(depth);
            // Even the smallest element occupies one byte, its tag.
            const std::size_t n = boundedSize(1);
            EncodableList list;
            list.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                list.push_back(value(depth + 1));
            }
            return list;
        }
        case kMap: {
            checkDepth(depth);
            // An entry takes at least two bytes, one tag for the key and one for the item.
            const std::size_t n = boundedSize(2);
            EncodableMap map;
            map.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                // Key and item are read in separate statements because the evaluation order of
                // function arguments is unspecified, and a swap would exchange them.
                EncodableValue key = value(depth + 1);
                EncodableValue item = value(depth + 1);
                map.emplace_back(std::move(key), std::move(item));
            }
            return map;
        }
        default:
            throw DecodeError("unknown value tag " + std::to_string(tag));
        }
    }

    void expectEnd() const {
        if (!atEnd()) {
            throw DecodeError("unexpected bytes after the end of the message");
        }
    }

private:
    void need(std::size_t n) const {
        if (remaining() < n) {
            throw DecodeError("truncated input");
        }
    }

    // Only lists and maps are checked. The outermost container has depth 0, so 64 nested ones pass
    // and the 65th throws, while a scalar inside the 64th is still accepted.
    static void checkDepth(int depth) {
        if (depth >= kMaxNestingDepth) {
            throw DecodeError("values nested too deeply");
        }
    }

    ByteView m_in;
    std::size_t m_pos = 0;
};

// Runs body on a fresh Reader and wraps its result in an optional. On success the error text is
// left untouched, so callers must test the optional rather than the string.
template <typename F>
auto decodeWith(ByteView bytes, std::string* error, F&& body)
    -> std::optional<decltype(body(std::declval<Reader&>()))> {
    try {
        Reader reader(bytes);
        auto result = body(reader);
        // Must follow body: a well-formed value with bytes left over is rejected as a whole.
        reader.expectEnd();
        return result;
    } catch (const DecodeError& e) {
        if (error) {
            *error = e.what();
        }
        // Reserving can need far more memory than the input has bytes, since a one-byte element
        // becomes a full EncodableValue.
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        if (error) {
            *error = "out of memory";
        }
        return std::nullopt;
    }
}

} // namespace

// The error fields keep their defaults. Equality compares all fields, so this lets a decoded
// answer equal the one that was encoded.
MethodAnswer MethodAnswer::success(EncodableValue value) {
    MethodAnswer a;
    a.kind = Kind::success;
    a.value = std::move(value);
    return a;
}

MethodAnswer MethodAnswer::error(std::string code, std::optional<std::string> message,
                                 EncodableValue details) {
    MethodAnswer a;
    a.kind = Kind::error;
    a.errorCode = std::move(code);
    a.errorMessage = std::move(message);
    a.errorDetails = std::move(details);
    return a;
}

MethodAnswer MethodAnswer::notImplemented() {
    // Relies on kind defaulting to notImplemented.
    return {};
}

Bytes encodeValue(const EncodableValue& value) {
    Bytes out;
    Writer(out).value(value);
    return out;
}

Bytes encodeMethodCall(const MethodCall& call) {
    Bytes out;
    Writer w(out);
    // Wrapping the name gives it the string tag and size that decodeMethodCall expects.
    w.value(EncodableValue(call.method));
    w.value(call.arguments);
    return out;
}

Bytes encodeAnswer(const MethodAnswer& answer) {
    Bytes out;
    Writer w(out);
    switch (answer.kind) {
    // Writes nothing, not even a tag; the empty result is what decodeAnswer recognises.
    case MethodAnswer::Kind::notImplemented:
        break;
    case MethodAnswer::Kind::success:
        w.byte(kSuccess);
        w.value(answer.value);
        break;
    case MethodAnswer::Kind::error:
        w.byte(kError);
        w.value(EncodableValue(answer.errorCode));
        // A missing message is written as null, which keeps it distinct from an empty string.
        w.value(answer.errorMessage ? EncodableValue(*answer.errorMessage) : EncodableValue());
        w.value(answer.errorDetails);
        break;
    }
    return out;
}

std::optional<EncodableValue> decodeValue(ByteView bytes, std::string* error) {
    return decodeWith(bytes, error, [](Reader& r) { return r.value(); });
}

std::optional<MethodCall> decodeMethodCall(ByteView bytes, std::string* error) {
    return decodeWith(bytes, error, [](Reader& r) {
        EncodableValue name = r.value();
        if (!name.isString()) {
            throw DecodeError("method name is not a string");
        }
        MethodCall call;
        call.method = name.asString();
        call.arguments = r.value();
        return call;
    });
}

std::optional<MethodAnswer> decodeAnswer(ByteView bytes, std::string* error) {
    return decodeWith(bytes, error, [](Reader& r) {
        // Has to come before the tag is read, as byte() would throw on empty input.
        if (r.atEnd()) {
            return MethodAnswer::notImplemented();
        }
        const std::uint8_t tag = r.byte();
        if (tag == kSuccess) {
            return MethodAnswer::success(r.value());
        }
        if (tag != kError) {
            throw DecodeError("unknown answer tag " + std::to_string(tag));
        }
        // All three values are read before their types are checked, so truncated input is reported
        // as such even if the code has the wrong type.
        EncodableValue code = r.value();
        EncodableValue message = r.value();
        EncodableValue details = r.value();
        if (!code.isString()) {
            throw DecodeError("error code is not a string");
        }
        if (!message.isString() && !message.isNull()) {
            throw DecodeError("error message is neither a string nor null");
        }
        return MethodAnswer::error(code.asString(),
                                   message.isString() ? std::optional<std::string>(message.asString())
                                                      : std::nullopt,
                                   std::move(details));
    });
}

} // namespace tavrimex::codec
