#pragma once

#include "tavrimex/app_api.h"
#include "tavrimex/engine_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrimex::engine {

// The engine's messenger: routes the app's channel calls to the handlers that the host and the
// plug-ins register, and their answers back to the app. Calls and answers are always delivered
// later from the event loop, never inside the call that sent them, and every call is answered
// exactly once (not implemented when nobody answers it).
class Messenger {
public:
    Messenger();
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // Host side (tvx_messenger_set_method_call_handler).
    void setHandler(const std::string& channel, TvxMethodCallHandler handler, void* userData);

    // App side: sends an encoded call; `callback` gets the encoded answer.
    void send(const std::string& channel, std::vector<std::uint8_t> call, TvxAnswerCallback callback,
              void* userData);

    // The function table handed to the app's entry point; valid as long as the messenger.
    const TvxAppEngineApi* appApi() const { return &m_api; }
    void setViewWindow(void* window) { m_viewWindow = window; }

    // Stops delivering and answers every call still waiting "not implemented", now. Calls sent
    // afterwards are answered "not implemented" from the loop.
    void shutdown();

    // Calls sent by the app that have not been answered yet.
    std::size_t pendingCalls() const;

    static TvxMessenger* toHandle(Messenger* m) { return reinterpret_cast<TvxMessenger*>(m); }
    static Messenger* fromHandle(TvxMessenger* h) { return reinterpret_cast<Messenger*>(h); }

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    TvxAppEngineApi m_api{};
    void* m_viewWindow = nullptr;
};

// The reply functions behind tvx_reply_send / tvx_reply_release.
int sendReply(TvxReply* reply, const std::uint8_t* answer, std::size_t size);
void releaseReply(TvxReply* reply);

} // namespace tavrimex::engine
