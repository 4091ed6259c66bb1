/*
 * Runs the checks against the live host window, gathers their results in one Report, writes it to
 * a file and then asks the host to close. The Describe overloads turn channel values into one-line
 * text that checks both print and compare, so their format is part of the expected results. The
 * results replace the file's content and the shutdown line is appended, so RunSuite has to write
 * before NoteShutdown does.
 */
#include "suite.h"

#include <cstdio>

namespace test_engine {

namespace {

constexpr UINT kCloseRequestMessage = 0x8582;

// Without an output path in the environment nothing is written. The callers pass binary modes,
// which keep "\n" from becoming "\r\n".
void WriteFile(const std::string& text, const wchar_t* mode) {
    const std::wstring path = Wide(EnvironmentUtf8(L"TAVRIMEX_TEST_OUTPUT"));
    if (path.empty()) {
        return;
    }
    if (FILE* file = _wfopen(path.c_str(), mode)) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

} // namespace

std::string Describe(const tavrimex::codec::EncodableValue& value) {
    using Type = tavrimex::codec::EncodableValue::Type;
    switch (value.type()) {
    case Type::null:
        return "null";
    case Type::boolean:
        return value.asBool() ? "true" : "false";
    case Type::integer:
        return std::to_string(value.asInt());
    case Type::floating:
        // Six decimals are printed, so 0.5 becomes 0.500000.
        return std::to_string(value.asDouble());
    case Type::string:
        return "\"" + value.asString() + "\"";
    case Type::bytes:
        return "bytes(" + std::to_string(value.asBytes().size()) + ")";
    case Type::list: {
        std::string out = "[";
        for (const auto& item : value.asList()) {
            // out already holds the opening bracket, so a size above 1 means an item precedes this
            // one: two integers give [1, 2].
            out += (out.size() > 1 ? ", " : "") + Describe(item);
        }
        return out + "]";
    }
    case Type::map: {
        std::string out = "{";
        for (const auto& [key, item] : value.asMap()) {
            out += (out.size() > 1 ? ", " : "") + Describe(key) + ": " + Describe(item);
        }
        return out + "}";
    }
    }
    return "?";
}

std::string Describe(const tavrimex::codec::MethodAnswer& answer) {
    using Kind = tavrimex::codec::MethodAnswer::Kind;
    switch (answer.kind) {
    case Kind::success:
        return "success " + Describe(answer.value);
    // For example: error windowsApiError "LockWorkStation failed" null.
    case Kind::error:
        return "error " + answer.errorCode + " \"" + answer.errorMessage.value_or("<none>") + "\" " +
               Describe(answer.errorDetails);
    case Kind::notImplemented:
        return "not implemented";
    }
    return "?";
}

void RunSuite(TvxViewController& controller) {
    Report report;
    // For a window without a parent GetAncestor returns that window itself, so the check also
    // compares the two handles.
    HWND topLevel = GetAncestor(controller.view.window, GA_ROOT);
    report.check(topLevel != nullptr && topLevel != controller.view.window,
                 "view is inside the host's window");
    if (topLevel != nullptr) {
        CheckStartUp(controller, topLevel, report);
        CheckChannel(controller, topLevel, report);
        CheckWindow(controller, topLevel, report);
        CheckNetwork(controller, report);

        // Only wParam 0x800 closes; any other value goes to the default procedure.
        SendMessageW(topLevel, kCloseRequestMessage, 0x801, 0);
        // SendMessageW returns after the window has processed the message, so a wrongly accepted
        // request would already show here.
        report.check(IsWindow(topLevel) != 0, "close request with another wParam keeps the window");
    }
    WriteFile(report.text(), L"wb");
    if (topLevel != nullptr) {
        // Posted, not sent, so the close is handled by the message loop after this function has
        // returned and the report is on disk.
        PostMessageW(topLevel, kCloseRequestMessage, 0x800, 0);
    }
}

void NoteShutdown(TvxViewController&) {
    WriteFile("engine shut down\n", L"ab");
}

} // namespace test_engine
