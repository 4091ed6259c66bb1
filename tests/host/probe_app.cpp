// A stand-in app library for the host's process tests: calls every method of the native channel
// once, in order, prints one line per answer to standard output, then closes the host's window.
#include "tavrimex/app_api.h"

#include "method_codec.h"

#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <string>
#include <vector>

using namespace tavrimex::codec;

namespace {

// Turns a value into one line of JSON-like text, calling itself for list items, map keys and map
// values. Strings are quoted but not escaped. Maps print in the order asMap yields, and the
// process test relies on address coming before interfaceName.
std::string describe(const EncodableValue& v) {
    switch (v.type()) {
    case EncodableValue::Type::null:
        return "null";
    case EncodableValue::Type::boolean:
        return v.asBool() ? "true" : "false";
    case EncodableValue::Type::integer:
        return std::to_string(v.asInt());
    case EncodableValue::Type::floating:
        return std::to_string(v.asDouble());
    case EncodableValue::Type::string:
        return '"' + v.asString() + '"';
    case EncodableValue::Type::bytes:
        return "<bytes>";
    case EncodableValue::Type::list: {
        std::string s = "[";
        for (const auto& item : v.asList()) {
            // A length above 1 means that something already follows the opening bracket, so the
            // first item gets no comma.
            s += (s.size() > 1 ? "," : "") + describe(item);
        }
        return s + "]";
    }
    case EncodableValue::Type::map: {
        std::string s = "{";
        for (const auto& [k, item] : v.asMap()) {
            s += (s.size() > 1 ? "," : "") + describe(k) + ":" + describe(item);
        }
        return s + "}";
    }
    }
    return "?";
}

// An empty optional is an answer that could not be decoded, kept apart from notImplemented, which
// is a proper answer.
std::string describe(const std::optional<MethodAnswer>& a) {
    if (!a) {
        return "undecodable";
    }
    switch (a->kind) {
    case MethodAnswer::Kind::success:
        return "success " + describe(a->value);
    case MethodAnswer::Kind::error:
        return "error " + a->errorCode + " " + a->errorMessage.value_or("<none>");
    case MethodAnswer::Kind::notImplemented:
        break;
    }
    return "notImplemented";
}

// Sends the calls one at a time: sendNext encodes calls[next], onAnswer prints the result,
// advances next and calls sendNext again. Answers therefore appear in the order of the calls,
// which the process test checks.
struct Probe {
    const TvxAppEngineApi* api = nullptr;
    std::vector<MethodCall> calls;
    std::size_t next = 0;

    void sendNext() {
        if (next == calls.size()) {
            std::printf("done\n");
            // Standard output is a pipe under the process test and would be buffered in blocks, so
            // each line is flushed as it is written.
            std::fflush(stdout);
            // Closing the host's window is how an app ends the process.
            auto* view = static_cast<QWindow*>(api->view_window(api->context));
            if (view && view->parent()) {
                view->parent()->close();
            }
            return;
        }
        const Bytes bytes = encodeMethodCall(calls[next]);
        api->send_channel_call(api->context, "tavrimex.kestro.com/windows", bytes.data(), bytes.size(),
                               &onAnswer, this);
    }

    // Static because the engine's interface takes a plain function pointer; the Probe comes back
    // through userData.
    static void onAnswer(const uint8_t* answer, size_t size, void* userData) {
        auto* self = static_cast<Probe*>(userData);
        // next still names the call being answered and moves on here, before sendNext reads it.
        // The reference stays good because calls is not changed once sending has begun.
        const MethodCall& call = self->calls[self->next++];
        std::printf("%s => %s\n", call.method.c_str(),
                    describe(decodeAnswer(ByteView(answer, size))).c_str());
        std::fflush(stdout);
        self->sendNext();
    }
};

// Has static storage because the calls go out and are answered after tavrimex_app_main has
// returned.
Probe g_probe;

// Takes any value and not just a bool, so that "yes" can provoke the invalidArguments error.
EncodableValue displayOn(EncodableValue v) {
    return EncodableMap{{"displayOn", std::move(v)}};
}

} // namespace

extern "C" TVX_APP_EXPORT int tavrimex_app_main(const TvxAppEngineApi* api, const char* const* arguments,
                                                size_t count) {
    std::string line = "arguments:";
    // Brackets show where each argument ends: "two words" passed as one prints as [two words].
    for (size_t i = 0; i < count; ++i) {
        line += std::string(" [") + arguments[i] + "]";
    }
    std::printf("%s\n", line.c_str());
    g_probe.api = api;
    // Order matters: isDisplayOn is asked before and after setDisplayOn(false) to show the state
    // change. The capitalised "Sleep" checks that method names are case-sensitive.
    g_probe.calls = {
        {"centerWindow", {}},
        {"isAppWindowOnTop", {}},
        {"isDisplayOn", {}},
        {"keepAwake", {}},
        {"cancelKeepAwake", {}},
        {"sleep", {}},
        {"lock", {}},
        {"restart", {}},
        {"shutdown", {}},
        {"logout", {}},
        {"setDisplayOn", displayOn(false)},
        {"isDisplayOn", {}},
        {"setDisplayOn", displayOn("yes")},
        {"getNetworkInterfaceAddresses", {}},
        {"getWakeOnLanStatus", {}},
        {"Sleep", {}},
    };
    // From the loop: the host attaches the view and registers its channel after this entry point
    // returns.
    QTimer::singleShot(0, [api] {
        // The host's window as the app finds it: the parent of the engine's view.
        auto* view = static_cast<QWindow*>(api->view_window(api->context));
        // Without a view or a parent the probe says so and still sends its calls.
        if (QWindow* top = view ? view->parent() : nullptr) {
            std::printf("window: %s %dx%d at %d,%d visible=%d\n", qPrintable(top->title()), top->width(),
                        top->height(), top->x(), top->y(), top->isVisible() ? 1 : 0);
        } else {
            std::printf("window: none yet\n");
        }
        g_probe.sendNext();
    });
    return 0;
}
