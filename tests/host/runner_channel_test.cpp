/*
 * Sends method calls through a real messenger to the runner's dispatcher and compares the decoded
 * answers. call() encodes a request and sends it as the app would; entry() decodes it and passes
 * it on with the fixture's fake host, and the reply travels back as bytes. The tests read the
 * power backend's log file to see which actions ran, so they can tell a correct answer from a
 * correct effect. A handler must be registered before the first call, which SetUp does with a
 * backend that has no failing operations.
 */
#include "messenger.h"
#include "recording_power_backend.h"
#include "runner_channel.h"

#include "async_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::codec;
using namespace tavrimex::host;

namespace {

// The host's window and display state, without a window system.
class FakeRunnerHost : public RunnerHost {
public:
    explicit FakeRunnerHost(std::unique_ptr<PowerBackend> power) : m_power(std::move(power)) {}

    // Counts the attempt even when there is no window, and reports through the return value
    // whether there was one to centre.
    bool centerWindow() override {
        ++centred;
        return hasWindow;
    }
    bool isAppWindowOnTop() override { return onTop; }
    bool displayOn() const override { return m_displayOn; }
    void setDisplayOn(bool on) override { m_displayOn = on; }
    PowerBackend& power() override { return *m_power; }

    bool hasWindow = true;
    bool onTop = false;
    int centred = 0;

private:
    std::unique_ptr<PowerBackend> m_power;
    bool m_displayOn = true;
};

// The dispatcher behind the real messenger, driven from the app's side.
class RunnerChannelTest : public ::testing::Test {
protected:
    void SetUp() override { useBackend({}); }

    // Replaces the host, and registers the handler again because the messenger was given a raw
    // pointer to the previous one. A test calls this a second time to swap in a backend whose
    // named operations fail.
    void useBackend(QSet<QString> failing) {
        m_host =
            std::make_unique<FakeRunnerHost>(std::make_unique<RecordingPowerBackend>(recordPath(), failing));
        tvx_messenger_set_method_call_handler(engine::Messenger::toHandle(&m_messenger), kHostChannelName,
                                              &entry, m_host.get());
    }

    QString recordPath() const { return m_dir.filePath(QStringLiteral("power.log")); }

    // A log that cannot be opened reads as empty, so a test that expects no action does not depend
    // on the file existing.
    QByteArray record() const {
        QFile f(recordPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Turns the asynchronous channel call into a synchronous one by running the event loop until
    // the reply callback has set done.
    MethodAnswer call(const std::string& method, EncodableValue arguments = {}) {
        struct Result {
            bool done = false;
            Bytes bytes;
        } result;
        const Bytes bytes = encodeMethodCall({method, std::move(arguments)});
        const TvxAppEngineApi* api = m_messenger.appApi();
        // The callback captures nothing so that it converts to a plain function pointer; the
        // result reaches it through the user data argument instead.
        api->send_channel_call(
            api->context, kHostChannelName, bytes.data(), bytes.size(),
            [](const uint8_t* a, size_t n, void* ud) {
                auto* r = static_cast<Result*>(ud);
                r->bytes.assign(a, a + n);
                r->done = true;
            },
            &result);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(test::runLoopUntil([&] { return result.done; }));
        // Bytes that do not decode become an error answer, so the comparison in the test fails
        // with a readable value.
        return decodeAnswer(result.bytes).value_or(MethodAnswer::error("undecodable"));
    }

    // userData must be a FakeRunnerHost pointer, as useBackend registers it. The decoded call is
    // dereferenced unchecked, which relies on the bytes coming from encodeMethodCall in call().
    static void entry(const uint8_t* call, size_t size, TvxReply* reply, void* userData) {
        handleRunnerMethodCall(*static_cast<FakeRunnerHost*>(userData),
                               *decodeMethodCall(ByteView(call, size)),
                               std::make_shared<engine::MethodReply>(reply));
    }

    // Declared first and so destroyed last: the host and its backend are gone before the directory
    // with their log is removed.
    QTemporaryDir m_dir;
    engine::Messenger m_messenger;
    std::unique_ptr<FakeRunnerHost> m_host;
};

EncodableValue displayOnArgument(EncodableValue v) {
    return EncodableMap{{"displayOn", std::move(v)}};
}

} // namespace

TEST_F(RunnerChannelTest, ActionMethodsAnswerTrueAndReachTheBackend) {
    for (const char* method :
         {"keepAwake", "cancelKeepAwake", "sleep", "lock", "restart", "shutdown", "logout"}) {
        EXPECT_EQ(call(method), MethodAnswer::success(true)) << method;
    }
    EXPECT_EQ(call("setDisplayOn", displayOnArgument(false)), MethodAnswer::success(true));
    EXPECT_EQ(call("setDisplayOn", displayOnArgument(true)), MethodAnswer::success(true));
    // The whole log is compared, so a missing, repeated or reordered action fails. setDisplayOn
    // appears under the backend's own name, with false as off and true as on.
    EXPECT_EQ(record(), QByteArray("keepAwake\ncancelKeepAwake\nsleep\nlock\nrestart\nshutdown\nlogout\n"
                                   "setDisplayPower off\nsetDisplayPower on\n"));
}

TEST_F(RunnerChannelTest, FailingActionsAnswerTheWindowsApiErrorOfTheirCall) {
    // These are the backend's operation names, hence setDisplayPower here although the channel
    // method is setDisplayOn.
    useBackend({"keepAwake", "cancelKeepAwake", "sleep", "lock", "restart", "shutdown", "logout",
                "setDisplayPower"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"keepAwake", "SetThreadExecutionState failed"},
        {"cancelKeepAwake", "SetThreadExecutionState failed"},
        {"sleep", "SetSuspendState failed"},
        {"lock", "LockWorkStation failed"},
        {"restart", "ExitWindowsEx failed"},
        {"shutdown", "ExitWindowsEx failed"},
        {"logout", "ExitWindowsEx failed"},
    };
    for (const auto& [method, message] : cases) {
        EXPECT_EQ(call(method), MethodAnswer::error("windowsApiError", message)) << method;
    }
    // The requested display state is kept even though switching failed.
    EXPECT_EQ(call("setDisplayOn", displayOnArgument(false)),
              MethodAnswer::error("windowsApiError", "SetDisplayPower failed"));
    EXPECT_EQ(call("isDisplayOn"), MethodAnswer::success(false));
}

TEST_F(RunnerChannelTest, SetDisplayOnWithoutABooleanIsRefusedAndChangesNothing) {
    // Neither the text "yes" nor the integer 1 is converted to a boolean, and the key must match
    // in case and type.
    const std::vector<EncodableValue> bad = {
        {},
        EncodableList{true},
        displayOnArgument("yes"),
        displayOnArgument(1),
        displayOnArgument({}),
        EncodableMap{{"displayon", false}},
        EncodableMap{{1, false}},
    };
    for (const auto& args : bad) {
        EXPECT_EQ(call("setDisplayOn", args),
                  MethodAnswer::error("invalidArguments", "displayOn must be a boolean"));
    }
    // Both maps with a wrong key carry false, so a lookup that accepted them would turn the
    // initial true into false.
    EXPECT_EQ(call("isDisplayOn"), MethodAnswer::success(true));
    EXPECT_TRUE(record().isEmpty());
}

TEST_F(RunnerChannelTest, QueriesAndWindowMethods) {
    EXPECT_EQ(call("isDisplayOn"), MethodAnswer::success(true));
    EXPECT_EQ(call("centerWindow"), MethodAnswer::success(true));
    m_host->hasWindow = false;
    EXPECT_EQ(call("centerWindow"), MethodAnswer::success(false));
    EXPECT_EQ(call("isAppWindowOnTop"), MethodAnswer::success(false));
    m_host->onTop = true;
    EXPECT_EQ(call("isAppWindowOnTop"), MethodAnswer::success(true));

    const MethodAnswer addresses = call("getNetworkInterfaceAddresses");
    ASSERT_EQ(addresses.kind, MethodAnswer::Kind::success);
    ASSERT_TRUE(addresses.value.isList());
    EXPECT_FALSE(addresses.value.asList().empty());
    // Only the presence of a status is checked, since its value depends on the machine running the
    // test.
    const MethodAnswer wol = call("getWakeOnLanStatus");
    ASSERT_EQ(wol.kind, MethodAnswer::Kind::success);
    ASSERT_NE(wol.value.find("status"), nullptr);
}

TEST_F(RunnerChannelTest, UnknownNamesAreNotImplemented) {
    // Near misses in case, trailing space and suffix show that names are matched exactly. Had
    // "Sleep" or "sleep " been accepted as sleep, the log would not stay empty.
    for (const char* method : {"Sleep", "sleep ", "", "CENTERWINDOW", "getWakeOnLanStatusX", "hibernate"}) {
        EXPECT_EQ(call(method), MethodAnswer::notImplemented()) << '"' << method << '"';
    }
    EXPECT_TRUE(record().isEmpty());
}
