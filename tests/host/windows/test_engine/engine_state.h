#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "method_codec.h"
#include "tavrimex/engine_api.h"

// What one call's reply saw: how often the handler tried to answer and with what.
struct AnswerSlot {
    int sendAttempts = 0;
    int acceptedAnswers = 0;
    bool released = false;
    tavrimex::codec::Bytes bytes;
};

struct TvxReply {
    std::shared_ptr<AnswerSlot> slot;
};

struct ChannelHandler {
    TvxMethodCallHandler handler = nullptr;
    void* userData = nullptr;
};

struct TvxMessenger {
    std::map<std::string, ChannelHandler> handlers;
};

struct TvxPluginRegistrar {
    std::string name;
    TvxMessenger* messenger = nullptr;
};

struct TvxEngine {
    TvxMessenger messenger;
    std::vector<std::unique_ptr<TvxPluginRegistrar>> registrars; // in the order they were asked for
    int fontReloads = 0;
};

struct TvxView {
    HWND window = nullptr;
};

struct TvxViewController {
    TvxEngine engine;
    TvxView view;
    int createdWidth = 0;
    int createdHeight = 0;
    std::string assetsPath;
    std::string icuDataPath;
    std::string appLibraryPath;
    std::vector<std::string> arguments;
    // A top-level message that the engine claims as handled, with the result it answers.
    UINT claimedMessage = 0;
    intptr_t claimedResult = 0;
};

namespace test_engine {

// Sends one call to the host's handler of `channel` the way the engine does and returns the decoded
// answer, with the reply's bookkeeping in `slot`.
tavrimex::codec::MethodAnswer Call(TvxViewController& controller, const std::string& method,
                                   tavrimex::codec::EncodableValue arguments = {},
                                   std::shared_ptr<AnswerSlot>* slot = nullptr);

std::string EnvironmentUtf8(const wchar_t* name, bool* present = nullptr);
std::string Utf8(const wchar_t* text);
std::wstring Wide(const std::string& text);

} // namespace test_engine
