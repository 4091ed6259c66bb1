#pragma once

#include "tavrimex/engine_api.h"

#include "method_codec.h"

#include <utility>

namespace tavrimex::engine {

// Owns one reply handle of a channel call and answers it with codec values. The handle is released
// when this object goes away, so a call the handler never answered is answered "not implemented".
class MethodReply {
public:
    explicit MethodReply(TvxReply* reply) : m_reply(reply) {}
    MethodReply(MethodReply&& other) noexcept : m_reply(std::exchange(other.m_reply, nullptr)) {}
    MethodReply& operator=(MethodReply&& other) noexcept {
        if (this != &other) {
            tvx_reply_release(m_reply);
            m_reply = std::exchange(other.m_reply, nullptr);
        }
        return *this;
    }
    MethodReply(const MethodReply&) = delete;
    MethodReply& operator=(const MethodReply&) = delete;
    ~MethodReply() { tvx_reply_release(m_reply); }

    // Each returns false when the call had already been answered.
    bool send(const codec::MethodAnswer& answer) {
        const codec::Bytes bytes = codec::encodeAnswer(answer);
        return tvx_reply_send(m_reply, bytes.data(), bytes.size()) == 1;
    }
    bool success(codec::EncodableValue value = {}) {
        return send(codec::MethodAnswer::success(std::move(value)));
    }
    bool error(std::string code, std::optional<std::string> message = std::nullopt,
               codec::EncodableValue details = {}) {
        return send(codec::MethodAnswer::error(std::move(code), std::move(message), std::move(details)));
    }
    bool notImplemented() { return send(codec::MethodAnswer::notImplemented()); }

private:
    TvxReply* m_reply = nullptr;
};

} // namespace tavrimex::engine
