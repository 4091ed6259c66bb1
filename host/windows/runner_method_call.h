#pragma once

#include "method_codec.h"
#include "tavrimex/method_reply.h"

namespace tavrimex::win {

class HostWindow;

// Answers one call of the native channel, exactly once: success, error or not implemented.
void HandleRunnerMethodCall(HostWindow& window, const codec::MethodCall& call, engine::MethodReply& reply);

// Answers an action: true when ok, else "windowsApiError" naming the api and the thread's last error.
void SendApiResult(engine::MethodReply& reply, bool ok, const char* apiName);

} // namespace tavrimex::win
