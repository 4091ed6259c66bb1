#pragma once

#include "method_codec.h"
#include "power_backend.h"
#include "tavrimex/channel_methods.h"
#include "tavrimex/method_reply.h"

#include <memory>

namespace tavrimex::host {

// What the dispatcher needs of the host: its window and the display state it keeps.
class RunnerHost {
public:
    virtual ~RunnerHost() = default;

    // Centres the window on the primary screen's work area; false when there is no window.
    virtual bool centerWindow() = 0;
    virtual bool isAppWindowOnTop() = 0;
    virtual bool displayOn() const = 0;
    virtual void setDisplayOn(bool on) = 0;
    virtual PowerBackend& power() = 0;
};

// Answers one call of the native channel (exactly once, possibly later for the power actions).
// Method names are compared exactly (findChannelMethod); any other name is answered not implemented.
void handleRunnerMethodCall(RunnerHost& host, const codec::MethodCall& call,
                            std::shared_ptr<engine::MethodReply> reply);

} // namespace tavrimex::host
