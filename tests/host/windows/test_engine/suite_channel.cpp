// Dispatcher, answer conventions, display state and the action methods that are safe to run.
#include <cstring>

#include "suite.h"

namespace test_engine {

namespace {

using tavrimex::codec::EncodableList;
using tavrimex::codec::EncodableMap;
using tavrimex::codec::EncodableValue;
using tavrimex::codec::MethodAnswer;

// The checks below expect both display settings to drive the same state, with 0 as off, 1 as on
// and 2 as dimmed.
constexpr GUID kSessionDisplayStatus = {
    0x2B84C20E, 0xAD23, 0x4DDF, {0x93, 0xDB, 0x05, 0xFF, 0xBD, 0x7E, 0xFC, 0xA5}};
constexpr GUID kConsoleDisplayState = {
    0x6FE69556, 0x704A, 0x47A0, {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}};
// The AC/DC power source setting: a power notification that says nothing about the display.
constexpr GUID kPowerSource = {0x5D3E9A59, 0xE9D5, 0x4B00, {0xA6, 0xBD, 0xFF, 0x34, 0xFF, 0x51, 0x65, 0x48}};

// Asks over the channel, so the checks see what the app would see. The result is compared as text,
// such as "success true".
std::string DisplayState(TvxViewController& controller) {
    return Describe(Call(controller, "isDisplayOn"));
}

// dataLength is what the message claims and is independent of the four bytes copied, which lets a
// check send a value with a wrong length. The message is sent synchronously, so the local struct
// outlives its use by the window.
void SendDisplayNotification(HWND window, const GUID& setting, DWORD dataLength, DWORD value) {
    struct {
        POWERBROADCAST_SETTING header;
        // The header declares Data with a single byte, so this leaves storage behind it for the
        // four-byte value.
        unsigned char extra[8];
    } message{};
    message.header.PowerSetting = setting;
    message.header.DataLength = dataLength;
    std::memcpy(message.header.Data, &value, sizeof value);
    SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&message));
}

// Accepts either outcome of a system call the environment may refuse: success with true, or a
// windowsApiError naming that call. rfind with position 0 is a prefix test, so text after "failed"
// is allowed.
bool IsApiResult(const MethodAnswer& answer, const std::string& apiName) {
    if (answer.kind == MethodAnswer::Kind::success) {
        return answer.value == EncodableValue(true);
    }
    return answer.kind == MethodAnswer::Kind::error && answer.errorCode == "windowsApiError" &&
           answer.errorMessage && answer.errorMessage->rfind(apiName + " failed", 0) == 0 &&
           answer.errorDetails.isNull();
}

// Fault (in the checks): they took "true or an error", so a host that always failed passed.
// Under Wine the broadcast and SetThreadExecutionState succeed, so the action answers true;
// an error here is a fault of the host, not the environment.
bool AnswersTrue(const MethodAnswer& answer) {
    return answer.kind == MethodAnswer::Kind::success && answer.value == EncodableValue(true);
}

} // namespace

void CheckChannel(TvxViewController& controller, HWND topLevel, Report& report) {
    // Names that differ from a method in case, by a space or by a suffix must not match. Each
    // refusal still has to be one accepted answer with its reply released, otherwise the app would
    // wait for it.
    for (const char* name :
         {"Sleep", "SLEEP", "", "sleep ", "setdisplayon", "SetDisplayPower", "getWakeOnLanStatus2"}) {
        std::shared_ptr<AnswerSlot> slot;
        const MethodAnswer answer = Call(controller, name, {}, &slot);
        report.check(answer.kind == MethodAnswer::Kind::notImplemented && slot->acceptedAnswers == 1 &&
                         slot->released,
                     std::string("\"") + name + "\" is not implemented", Describe(answer));
    }

    std::shared_ptr<AnswerSlot> slot;
    // Has to run before the first valid setDisplayOn or display notification, since it checks the
    // initial state.
    MethodAnswer answer = Call(controller, "isDisplayOn", {}, &slot);
    report.check(answer.kind == MethodAnswer::Kind::success && answer.value == EncodableValue(true),
                 "isDisplayOn starts true", Describe(answer));
    // sendAttempts counts tries to answer, not just accepted ones, so a second answer that was
    // turned away would also fail this check.
    report.check(slot->sendAttempts == 1 && slot->released, "a call is answered once and released");

    // Covers a missing value, wrong containers, wrong value types, an empty map and a key in the
    // wrong case. The bare true at the end shows that the boolean must sit inside a map.
    const EncodableValue badArguments[] = {
        EncodableValue(),
        EncodableValue(EncodableList{EncodableValue(true)}),
        EncodableValue(EncodableMap{{"displayOn", "yes"}}),
        EncodableValue(EncodableMap{{"displayOn", 1}}),
        EncodableValue(EncodableMap{}),
        EncodableValue(EncodableMap{{"displayon", true}}),
        EncodableValue(true),
    };
    for (const EncodableValue& arguments : badArguments) {
        answer = Call(controller, "setDisplayOn", arguments);
        report.check(answer.kind == MethodAnswer::Kind::error && answer.errorCode == "invalidArguments" &&
                         answer.errorMessage == std::optional<std::string>("displayOn must be a boolean") &&
                         answer.errorDetails.isNull(),
                     "setDisplayOn " + Describe(arguments) + " is invalidArguments", Describe(answer));
    }
    report.check(DisplayState(controller) == "success true",
                 "bad setDisplayOn calls leave the display state");

    // The state is true at this point, so reading false afterwards proves that the call changed
    // it.
    answer = Call(controller, "setDisplayOn", EncodableMap{{"displayOn", false}});
    report.note("setDisplayOn false answered " + Describe(answer));
    report.check(AnswersTrue(answer), "setDisplayOn false answers true", Describe(answer));
    report.check(DisplayState(controller) == "success false", "display state false after setDisplayOn false");

    // Power-setting notifications as the system sends them to the window.
    SendDisplayNotification(topLevel, kConsoleDisplayState, 4, 1);
    // From here each notification builds on the state left by the previous step: setDisplayOn left
    // false, so true can only come from the notification. Reordering these steps can make a check
    // pass without testing anything.
    report.check(DisplayState(controller) == "success true", "console display on makes it true");
    SendDisplayNotification(topLevel, kSessionDisplayStatus, 4, 0);
    report.check(DisplayState(controller) == "success false", "session display off makes it false");
    // Sent while the state is false, so that dimmed has to switch it to true.
    SendDisplayNotification(topLevel, kSessionDisplayStatus, 4, 2);
    report.check(DisplayState(controller) == "success true", "dimmed counts as on");
    // Puts the state back to false first. The next message carries the value for on with a length
    // of 2, so a handler that ignored the length would turn the state true.
    SendDisplayNotification(topLevel, kConsoleDisplayState, 4, 0);
    SendDisplayNotification(topLevel, kConsoleDisplayState, 2, 1);
    report.check(DisplayState(controller) == "success false",
                 "a notification with 2 data bytes changes nothing");
    // The value 1 would mean on for a display setting, so an unchanged false shows that the
    // setting's GUID is looked at.
    SendDisplayNotification(topLevel, kPowerSource, 4, 1);
    report.check(DisplayState(controller) == "success false", "another power setting changes nothing");
    // Treating any nonzero value as on would turn the state true here.
    SendDisplayNotification(topLevel, kConsoleDisplayState, 4, 3);
    report.check(DisplayState(controller) == "success false", "an unknown display value changes nothing");

    // The state is still false from the notifications, so this call has a visible effect too.
    answer = Call(controller, "setDisplayOn", EncodableMap{{"displayOn", true}});
    report.note("setDisplayOn true answered " + Describe(answer));
    report.check(AnswersTrue(answer), "setDisplayOn true answers true", Describe(answer));
    report.check(DisplayState(controller) == "success true", "display state true after setDisplayOn true");

    answer = Call(controller, "keepAwake");
    report.note("keepAwake answered " + Describe(answer));
    report.check(AnswersTrue(answer), "keepAwake answers true", Describe(answer));
    // Comes after keepAwake so that there is a request to withdraw and none is left behind.
    answer = Call(controller, "cancelKeepAwake");
    report.note("cancelKeepAwake answered " + Describe(answer));
    report.check(AnswersTrue(answer), "cancelKeepAwake answers true", Describe(answer));

    // Locking is refused by Wine, so this exercises the windowsApiError path with a real last error.
    answer = Call(controller, "lock");
    report.note("lock answered " + Describe(answer));
    // When the environment names a message, the answer must be an error with exactly that text.
    // Without it, success or any message that starts with the API's failure text passes.
    const std::string expectedLock = EnvironmentUtf8(L"TAVRIMEX_TEST_EXPECT_LOCK");
    if (!expectedLock.empty()) {
        report.check(answer.kind == MethodAnswer::Kind::error && answer.errorCode == "windowsApiError" &&
                         answer.errorMessage == std::optional<std::string>(expectedLock) &&
                         answer.errorDetails.isNull(),
                     "lock answers windowsApiError \"" + expectedLock + "\"", Describe(answer));
    } else {
        report.check(IsApiResult(answer, "LockWorkStation"), "lock answers as an action", Describe(answer));
    }

    // sleep, restart, shutdown and logout are never called: they would act on the session running the tests.
    report.skip("sleep, restart, shutdown, logout", "not run; they would act on the machine or session");
}

} // namespace test_engine
