/*
 * Runs HostChannel and invokeRunnerMethod against the real messenger, with handlers in the test
 * playing the host. A call is encoded, delivered from the event loop, answered through a reply
 * handle and turned back into a QVariant or an exception in the waiting coroutine. FakeHost
 * answers the fixture's tests from a table; the shutdown tests hold the raw reply themselves, to
 * decide whether the messenger, the channel or the host ends first. Those tests check results
 * right after that step, before the loop runs again, because the order is what they prove.
 */
#include "core/channel/host_channel.h"
#include "messenger.h"
#include "method_codec.h"
#include "tavrimex/method_reply.h"

#include "async_test.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <functional>
#include <map>

using namespace tavrimex;
using namespace tavrimex::codec;
using namespace std::chrono_literals;

namespace {

// An in-process host behind the real messenger: answers each method from a table; methods not
// in the table are left unanswered, so the dropped reply answers "not implemented".
class FakeHost {
public:
    // The messenger is given this object's address as user data, so the host must not move and
    // must be alive whenever a call is delivered.
    explicit FakeHost(engine::Messenger& messenger) {
        tvx_messenger_set_method_call_handler(engine::Messenger::toHandle(&messenger), kHostChannelName,
                                              &entry, this);
    }

    // Filled by each test before it calls. A missing entry is meaningful: it makes the host leave
    // that method unanswered.
    std::map<std::string, MethodAnswer> answers;
    std::vector<MethodCall> calls;

private:
    static void entry(const uint8_t* call, size_t size, TvxReply* reply, void* userData) {
        auto* self = static_cast<FakeHost*>(userData);
        // The reply is owned from the first line on, so returning without send releases it, and
        // that release is what produces "not implemented" for methods outside the table.
        engine::MethodReply r(reply);
        // The decode result is used unchecked because the messenger answers malformed calls itself
        // and does not pass them to a handler.
        const MethodCall decoded = *decodeMethodCall(ByteView(call, size));
        self->calls.push_back(decoded);
        if (auto it = self->answers.find(decoded.method); it != self->answers.end()) {
            r.send(it->second);
        }
    }
};

class HostChannelTest : public ::testing::Test {
protected:
    // The order of these members matters: the host and the channel are both built from the
    // messenger, and destruction runs backwards, so the messenger goes last.
    engine::Messenger m_messenger;
    FakeHost m_host{m_messenger};
    HostChannel m_channel{m_messenger.appApi()};

    // The failure text of invokeRunnerMethod, or "ok".
    std::string runnerOutcome(ChannelMethod method, std::optional<QVariantMap> args = std::nullopt) {
        try {
            test::runTask(invokeRunnerMethod(m_channel, method, std::move(args)));
            return "ok";
        } catch (const HostStateError& e) {
            // The prefix records which exception type arrived, so a test can tell a refusal by the
            // host from a method it does not know. An exception of an unrelated type passes
            // through and fails the test.
            return std::string("state: ") + e.what();
        } catch (const HostMethodNotImplemented& e) {
            return std::string("not implemented: ") + e.what();
        }
    }
};

} // namespace

TEST_F(HostChannelTest, RunnerMethodSucceedsOnlyOnTrue) {
    // The first five entries are successful answers, yet only the bool true may pass: false, null,
    // the number 1 and the text "true" each become "<method> failed". For error answers the host's
    // message is used when there is one; both a missing message (cancelKeepAwake) and an empty one
    // (setDisplayOn) fall back to that same text.
    m_host.answers = {
        {"sleep", MethodAnswer::success(true)},
        {"lock", MethodAnswer::success(false)},
        {"restart", MethodAnswer::success({})},
        {"shutdown", MethodAnswer::success(1)},
        {"logout", MethodAnswer::success("true")},
        {"keepAwake",
         MethodAnswer::error("windowsApiError", "SetThreadExecutionState failed: Windows error 87")},
        {"cancelKeepAwake", MethodAnswer::error("windowsApiError")},
        {"setDisplayOn", MethodAnswer::error("invalidArguments", "")},
    };
    using M = ChannelMethod;
    EXPECT_EQ(runnerOutcome(M::sleep), "ok");
    EXPECT_EQ(runnerOutcome(M::lock), "state: lock failed");
    EXPECT_EQ(runnerOutcome(M::restart), "state: restart failed");
    EXPECT_EQ(runnerOutcome(M::shutdown), "state: shutdown failed") << "only the bool true counts";
    EXPECT_EQ(runnerOutcome(M::logout), "state: logout failed");
    EXPECT_EQ(runnerOutcome(M::keepAwake), "state: SetThreadExecutionState failed: Windows error 87");
    EXPECT_EQ(runnerOutcome(M::cancelKeepAwake), "state: cancelKeepAwake failed");
    EXPECT_EQ(runnerOutcome(M::setDisplayOn, QVariantMap{{"displayOn", true}}), "state: setDisplayOn failed");
    EXPECT_EQ(runnerOutcome(M::isAppWindowOnTop),
              "not implemented: No implementation found for method isAppWindowOnTop on channel "
              "tavrimex.kestro.com/windows")
        << "not implemented passes on unchanged";
    // FakeHost records a call before looking for its answer, so isAppWindowOnTop is in this list
    // although nothing was sent back for it.
    std::vector<std::string> sent;
    for (const MethodCall& call : m_host.calls) {
        sent.push_back(call.method);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"sleep", "lock", "restart", "shutdown", "logout", "keepAwake",
                                              "cancelKeepAwake", "setDisplayOn", "isAppWindowOnTop"}))
        << "each method goes out under its own name";
}

TEST_F(HostChannelTest, ArgumentsAndValuesCrossByCopyInBothDirections) {
    m_host.answers["getWakeOnLanStatus"] = MethodAnswer::success(EncodableMap{
        {EncodableValue("status"), EncodableValue("disabled")},
        {EncodableValue("checkedAdapters"), EncodableValue(1)},
        {EncodableValue("big"), EncodableValue(std::int64_t{1} << 40)},
        {EncodableValue("list"), EncodableValue(EncodableList{nullptr, 2.5, EncodableBytes{1, 2}})},
    });
    const QVariant answer = test::runTask(
        m_channel.invokeMethod(ChannelMethod::getWakeOnLanStatus,
                               QVariantMap{{"displayOn", false}, {"n", 7}, {"s", QStringLiteral("Ü")}}));
    const QVariantMap map = answer.toMap();
    EXPECT_EQ(map.value("status").toString(), "disabled");
    // The integer type follows the size of the number: 1 arrives as Int, while 2^40 does not fit
    // in 32 bits and arrives as LongLong.
    EXPECT_EQ(map.value("checkedAdapters").typeId(), QMetaType::Int);
    EXPECT_EQ(map.value("big").typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value("big").toLongLong(), qlonglong{1} << 40);
    const QVariantList list = map.value("list").toList();
    ASSERT_EQ(list.size(), 3);
    // A null inside a list keeps its place as an invalid QVariant, so the positions of later
    // elements do not shift.
    EXPECT_FALSE(list[0].isValid());
    EXPECT_EQ(list[2].toByteArray(), QByteArray("\x01\x02", 2));

    ASSERT_EQ(m_host.calls.size(), 1u);
    const auto& args = m_host.calls[0].arguments;
    EXPECT_EQ(*args.find("displayOn"), EncodableValue(false));
    EXPECT_EQ(*args.find("n"), EncodableValue(7));
    EXPECT_EQ(*args.find("s"), EncodableValue("Ü"));

    // rfind with position 0 tests for a prefix. The table has no entry for sleep, so the call
    // fails, but it was still recorded, and its arguments can be checked below.
    EXPECT_EQ(runnerOutcome(ChannelMethod::sleep).rfind("not implemented", 0), 0u);
    ASSERT_EQ(m_host.calls.size(), 2u);
    EXPECT_TRUE(m_host.calls[1].arguments.isNull()) << "methods without arguments send null";
}

TEST_F(HostChannelTest, HostErrorKeepsCodeMessageAndDetails) {
    m_host.answers["lock"] =
        MethodAnswer::error("windowsApiError", "LockWorkStation failed: Windows error 120", EncodableList{1});
    try {
        // invokeMethod is called directly because invokeRunnerMethod turns a host error into a
        // HostStateError that carries just the text; code and details are visible at this level.
        test::runTask(m_channel.invokeMethod(ChannelMethod::lock));
        FAIL() << "expected an error";
    } catch (const HostMethodError& e) {
        EXPECT_EQ(e.code(), "windowsApiError");
        EXPECT_EQ(e.hostMessage(), QStringLiteral("LockWorkStation failed: Windows error 120"));
        EXPECT_EQ(e.details().toList().size(), 1);
    }
}

// Fault: the answers the shutdown gives reached their callers only on a later loop turn, after
// the app had been torn down (or never, when no turn came), so callers resumed into freed
// objects. They end during the shutdown itself, while the app is still whole.
TEST(HostChannelWithoutHost, EveryCallEndsDuringTheEngineShutdown) {
    // Held by pointer so that the test can destroy the engine side while the channel and the
    // waiting coroutine still exist.
    auto messenger = std::make_unique<engine::Messenger>();
    TvxReply* held = nullptr;
    tvx_messenger_set_method_call_handler(
        engine::Messenger::toHandle(messenger.get()), kHostChannelName,
        [](const uint8_t*, size_t, TvxReply* reply, void* userData) {
            *static_cast<TvxReply**>(userData) = reply;
        },
        &held);
    HostChannel channel(messenger->appApi());
    bool failed = false;
    // The coroutine reaches its captures through this lambda object, so the lambda has to be a
    // named variable that outlives the task. Calling a temporary lambda would leave it with
    // dangling references once it resumed.
    auto task = [&]() -> QCoro::Task<> {
        try {
            co_await invokeRunnerMethod(channel, ChannelMethod::sleep);
        } catch (const HostMethodNotImplemented&) {
            failed = true;
        }
    };
    auto running = task();
    // Waits until the host really has the call, so the shutdown below meets a delivered,
    // unanswered call and not one still in the queue.
    ASSERT_TRUE(test::runLoopUntil([&] { return held != nullptr; }));
    messenger.reset();
    EXPECT_TRUE(failed) << "no loop turn comes between the engine's shutdown and the app's";
    // The host still owns the reply after the messenger is gone and has to release it once, even
    // though the caller already has its answer.
    tvx_reply_release(held);
}

// Fault: what the app's objects asked of the host while they were destroyed (keep-awake's
// notifier cancels at its end) waited for an answer no loop turn would carry, and leaked.
TEST(HostChannelWithoutHost, AClosedChannelFailsAtOnceAndSendsNothing) {
    engine::Messenger messenger;
    int calls = 0;
    tvx_messenger_set_method_call_handler(
        engine::Messenger::toHandle(&messenger), kHostChannelName,
        [](const uint8_t*, size_t, TvxReply* reply, void* userData) {
            ++*static_cast<int*>(userData);
            tvx_reply_release(reply);
        },
        &calls);
    HostChannel channel(messenger.appApi());
    channel.close();
    std::string failure;
    auto task = [&]() -> QCoro::Task<> {
        try {
            co_await invokeRunnerMethod(channel, ChannelMethod::cancelKeepAwake);
        } catch (const HostChannelError& e) {
            failure = e.what();
        }
    };
    // A task runs at once up to its first real suspension. The failure is checked directly
    // afterwards with no loop turn between, which shows that a closed channel throws without
    // waiting.
    auto running = task();
    EXPECT_EQ(failure, "cancelKeepAwake was not sent: the engine has shut down");
    EXPECT_EQ(messenger.pendingCalls(), 0u);
    // Gives a wrongly posted call time to be delivered; without this, the count of 0 would prove
    // nothing, since delivery happens from the loop.
    test::runLoopFor(50ms);
    EXPECT_EQ(calls, 0);
}

// Fault: a call still waiting when its channel went (keep-awake's cancel at the notifier's
// end, with the channel destroyed before the engine answered) never resumed its caller: the
// coroutines waiting on it leaked. It fails with the channel, and the late answer resumes
// nobody.
TEST(HostChannelWithoutHost, ACallStillWaitingFailsWhenTheChannelGoes) {
    engine::Messenger messenger;
    TvxReply* held = nullptr;
    tvx_messenger_set_method_call_handler(
        engine::Messenger::toHandle(&messenger), kHostChannelName,
        [](const uint8_t*, size_t, TvxReply* reply, void* userData) {
            *static_cast<TvxReply**>(userData) = reply;
        },
        &held);
    auto channel = std::make_unique<HostChannel>(messenger.appApi());
    std::string failure;
    // Set only if the await returns normally, which would mean that the late success had reached
    // the caller after all.
    bool resumedAgain = false;
    auto task = [&]() -> QCoro::Task<> {
        try {
            co_await invokeRunnerMethod(*channel, ChannelMethod::cancelKeepAwake);
            resumedAgain = true;
        } catch (const HostChannelError& e) {
            failure = e.what();
        }
    };
    auto running = task();
    ASSERT_TRUE(test::runLoopUntil([&] { return held != nullptr; }));
    channel.reset();
    EXPECT_EQ(failure, "the host channel tavrimex.kestro.com/windows has gone before the answer");
    // The coroutine has run to its end, not merely seen the exception, so nothing remains
    // suspended on the destroyed channel.
    EXPECT_TRUE(running.isReady());
    // The host answers after all: into nothing.
    engine::MethodReply(held).send(MethodAnswer::success(true));
    test::runLoopFor(50ms);
    EXPECT_FALSE(resumedAgain);
    EXPECT_EQ(messenger.pendingCalls(), 0u);
}

TEST(HostChannelValues, UnsendableValueFailsBeforeAnythingIsSent) {
    engine::Messenger messenger;
    HostChannel channel(messenger.appApi());
    // QPoint has no counterpart among the codec's value types. The conversion must throw before
    // the messenger registers a call, hence the pending count of 0 below.
    EXPECT_THROW(test::runTask(channel.invokeMethod(ChannelMethod::sleep, QVariant::fromValue(QPoint(1, 2)))),
                 HostChannelError);
    EXPECT_EQ(messenger.pendingCalls(), 0u);
}
