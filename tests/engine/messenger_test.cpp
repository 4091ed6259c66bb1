/*
 * Tests the messenger between the app's C interface and the host's handler, without HostChannel on
 * top. A call goes in through send_channel_call, waits for the event loop, reaches HostHandler
 * with a reply handle, and its answer comes back to AppAnswer from a later loop turn. Shutdown is
 * the exception: it answers waiting calls on the spot. The callback counters carry most of the
 * proof, since each call must be answered exactly once whether the host replies, drops the reply,
 * keeps it or never sees the call.
 */
#include "messenger.h"
#include "method_codec.h"
#include "tavrimex/method_reply.h"

#include "async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tavrimex;
using namespace tavrimex::codec;
using engine::Messenger;

namespace {

constexpr const char* kChannel = "tavrimex.kestro.com/windows";

// A host handler in C form that forwards to a std::function owning the reply.
struct HostHandler {
    // The function receives the raw reply and with it the duty to release it once, directly or
    // through a MethodReply. A test that lets a call be delivered must set it, because calling an
    // empty std::function throws.
    std::function<void(MethodCall, TvxReply*)> onCall;
    int calls = 0;

    static void entry(const uint8_t* call, size_t size, TvxReply* reply, void* userData) {
        auto* self = static_cast<HostHandler*>(userData);
        ++self->calls;
        self->onCall(*decodeMethodCall(ByteView(call, size)), reply);
    }
};

// What the app side received for one call.
struct AppAnswer {
    int callbacks = 0;
    Bytes bytes;

    static void entry(const uint8_t* answer, size_t size, void* userData) {
        auto* self = static_cast<AppAnswer*>(userData);
        ++self->callbacks;
        self->bytes.assign(answer, answer + size);
    }
    // Check callbacks before relying on this: empty bytes decode as "not implemented", so an
    // answer that has not arrived yet looks the same as that one.
    std::optional<MethodAnswer> decoded() const { return decodeAnswer(bytes); }
};

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tvx_messenger_set_method_call_handler(Messenger::toHandle(&m_messenger), kChannel,
                                              &HostHandler::entry, &m_host);
    }

    void send(const MethodCall& call, AppAnswer& answer, const char* channel = kChannel) {
        const Bytes bytes = encodeMethodCall(call);
        const TvxAppEngineApi* api = m_messenger.appApi();
        // The encoded bytes are a local buffer that is gone before the loop delivers the call, so
        // these tests also depend on the messenger keeping its own copy. The answer object is
        // passed by address and must live until its callback has run.
        api->send_channel_call(api->context, channel, bytes.data(), bytes.size(), &AppAnswer::entry, &answer);
    }

    Messenger m_messenger;
    HostHandler m_host;
};

} // namespace

TEST_F(MessengerTest, AnswersArriveLaterFromTheLoopExactlyOnce) {
    std::optional<MethodCall> seen;
    m_host.onCall = [&](MethodCall call, TvxReply* reply) {
        seen = call;
        engine::MethodReply r(reply);
        // The first answer wins. Later ones return false and must leave the stored answer alone,
        // which the comparison with success(true) at the end confirms.
        EXPECT_TRUE(r.success(true));
        EXPECT_FALSE(r.success(false)) << "a second answer must be refused";
        EXPECT_FALSE(r.error("x", "y"));
    };
    AppAnswer answer;
    send({"setDisplayOn", EncodableMap{{EncodableValue("displayOn"), EncodableValue(false)}}}, answer);
    EXPECT_EQ(m_host.calls, 0) << "delivered from the loop, not inside send";
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.callbacks > 0; }));
    // Keeps the loop going after the first callback, so a duplicate would have time to arrive and
    // raise the count to 2.
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(answer.callbacks, 1);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "setDisplayOn");
    EXPECT_EQ(*seen->arguments.find("displayOn"), EncodableValue(false));
    EXPECT_EQ(*answer.decoded(), MethodAnswer::success(true));
    EXPECT_EQ(m_messenger.pendingCalls(), 0u);
}

TEST_F(MessengerTest, DroppedReplyAndUnknownChannelAnswerNotImplemented) {
    m_host.onCall = [](MethodCall, TvxReply* reply) { tvx_reply_release(reply); };
    AppAnswer dropped, noHandler;
    send({"sleep", {}}, dropped);
    send({"sleep", {}}, noHandler, "some/other/channel");
    ASSERT_TRUE(test::runLoopUntil([&] { return dropped.callbacks && noHandler.callbacks; }));
    EXPECT_TRUE(dropped.bytes.empty());
    EXPECT_TRUE(noHandler.bytes.empty());
    // Two calls were sent but the handler ran once: the one on the other channel was answered
    // without any host being involved.
    EXPECT_EQ(m_host.calls, 1);
}

TEST_F(MessengerTest, ReplyHeldAndAnsweredLaterStillReachesTheApp) {
    TvxReply* held = nullptr;
    m_host.onCall = [&](MethodCall, TvxReply* reply) { held = reply; };
    AppAnswer answer;
    send({"lock", {}}, answer);
    ASSERT_TRUE(test::runLoopUntil([&] { return held != nullptr; }));
    // While the host keeps the reply, time alone must not produce an answer; only sending or
    // releasing it may.
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(answer.callbacks, 0);
    {
        // The block ends the MethodReply's life before the loop runs again, so the reply is sent
        // and released by then and the release must not replace the error.
        engine::MethodReply r(held);
        r.error("windowsApiError", "LockWorkStation failed: Windows error 5");
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.callbacks > 0; }));
    EXPECT_EQ(answer.decoded()->errorMessage, "LockWorkStation failed: Windows error 5");
}

TEST_F(MessengerTest, MalformedCallIsAnsweredWithAnErrorAndNeverReachesTheHost) {
    m_host.onCall = [](MethodCall, TvxReply* reply) { tvx_reply_release(reply); };
    AppAnswer answer;
    // Tag 6 starts a string that announces 50 bytes, of which one follows. It goes through the raw
    // interface because send() encodes a proper MethodCall and cannot produce such bytes.
    const Bytes garbage = {6, 50, 'x'};
    const TvxAppEngineApi* api = m_messenger.appApi();
    api->send_channel_call(api->context, kChannel, garbage.data(), garbage.size(), &AppAnswer::entry,
                           &answer);
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.callbacks > 0; }));
    EXPECT_EQ(m_host.calls, 0);
    ASSERT_TRUE(answer.decoded());
    EXPECT_EQ(answer.decoded()->kind, MethodAnswer::Kind::error);
    EXPECT_EQ(answer.decoded()->errorCode, "malformedCall");
}

TEST_F(MessengerTest, ShutdownAnswersWaitingCallsAndLateRepliesGoNowhere) {
    TvxReply* held = nullptr;
    m_host.onCall = [&](MethodCall, TvxReply* reply) { held = reply; };
    AppAnswer delivered, queued;
    send({"sleep", {}}, delivered);
    ASSERT_TRUE(test::runLoopUntil([&] { return held != nullptr; }));
    // No loop turn follows before the shutdown, so this call is still queued while the first is
    // already with the host. Shutdown has to finish both kinds.
    send({"lock", {}}, queued);
    m_messenger.shutdown();
    // Both end at once, during the shutdown, as not implemented.
    EXPECT_EQ(delivered.callbacks, 1);
    EXPECT_EQ(queued.callbacks, 1);
    EXPECT_TRUE(delivered.bytes.empty());
    // The host answering its held reply afterwards is harmless and reaches nobody.
    const Bytes late = encodeAnswer(MethodAnswer::success(true));
    // The reply handle stays usable after the shutdown and accepts its first answer with 1, but
    // the caller was already answered, so its count stays at 1 below.
    EXPECT_EQ(tvx_reply_send(held, late.data(), late.size()), 1);
    tvx_reply_release(held);
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(delivered.callbacks, 1);
    // Still 1, from the first call: the queued one was answered by the shutdown and is not
    // delivered to the host later.
    EXPECT_EQ(m_host.calls, 1);

    AppAnswer afterShutdown;
    send({"lock", {}}, afterShutdown);
    // A call made after the shutdown is again answered from the loop and not inside send, so the
    // app's callback does not run while it is still sending.
    EXPECT_EQ(afterShutdown.callbacks, 0);
    ASSERT_TRUE(test::runLoopUntil([&] { return afterShutdown.callbacks > 0; }));
    EXPECT_TRUE(afterShutdown.bytes.empty());
}

TEST(MessengerAbi, NullHandlesAreHarmless) {
    // The result 0 means that no answer was accepted, in contrast to the 1 that a live reply
    // returns for its first answer.
    EXPECT_EQ(tvx_reply_send(nullptr, nullptr, 0), 0);
    tvx_reply_release(nullptr);
    tvx_messenger_set_method_call_handler(nullptr, kChannel, nullptr, nullptr);
    EXPECT_EQ(tvx_view_controller_get_engine(nullptr), nullptr);
    EXPECT_EQ(tvx_engine_get_registrar_for_plugin(nullptr, "x"), nullptr);
    tvx_view_controller_destroy(nullptr);
    EXPECT_EQ(tvx_get_dpi_for_monitor(nullptr), 96u) << "no GUI application in this test";
}
