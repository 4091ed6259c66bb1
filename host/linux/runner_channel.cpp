/*
 * Dispatches one native-channel call by its method name. Window and display queries, interface
 * addresses and Wake-on-LAN status are answered before the function returns. For power actions the
 * reply moves into a callback given to the backend, which decides when the answer is sent.
 */
#include "runner_channel.h"

#include "network_addresses.h"
#include "wake_on_lan_status.h"

#include <optional>

namespace tavrimex::host {

namespace {

using Reply = std::shared_ptr<engine::MethodReply>;

// The callback holds a share of the reply, which keeps it alive after the dispatcher has returned.
// A shared pointer also keeps the lambda copyable, as std::function requires.
PowerBackend::Done answerWith(Reply reply) {
    return [reply = std::move(reply)](ApiResult result) { sendApiResult(*reply, result); };
}

} // namespace

void handleRunnerMethodCall(RunnerHost& host, const codec::MethodCall& call, Reply reply) {
    const std::optional<ChannelMethod> method = findChannelMethod(call.method);
    if (!method) {
        reply->notImplemented();
        return;
    }
    PowerBackend& power = host.power();
    switch (*method) {
    case ChannelMethod::centerWindow:
        reply->success(host.centerWindow());
        return;
    case ChannelMethod::isAppWindowOnTop:
        reply->success(host.isAppWindowOnTop());
        return;
    case ChannelMethod::isDisplayOn:
        reply->success(host.displayOn());
        return;
    case ChannelMethod::keepAwake:
        // The move leaves `reply` null here, so each power case must return at once and not fall
        // through to the use of `reply` at the end.
        power.keepAwake(answerWith(std::move(reply)));
        return;
    case ChannelMethod::cancelKeepAwake:
        power.cancelKeepAwake(answerWith(std::move(reply)));
        return;
    case ChannelMethod::sleep:
        power.sleep(answerWith(std::move(reply)));
        return;
    case ChannelMethod::lock:
        power.lock(answerWith(std::move(reply)));
        return;
    case ChannelMethod::restart:
        power.restart(answerWith(std::move(reply)));
        return;
    case ChannelMethod::shutdown:
        power.shutdown(answerWith(std::move(reply)));
        return;
    case ChannelMethod::logout:
        power.logout(answerWith(std::move(reply)));
        return;
    case ChannelMethod::setDisplayOn: {
        const codec::EncodableValue* on = call.arguments.find("displayOn");
        // A missing key and a value of another type, such as the number 1, get the same error,
        // before the display state changes or the backend is called.
        if (!on || !on->isBool()) {
            reply->error("invalidArguments", "displayOn must be a boolean");
            return;
        }
        // The requested state counts from now on, whatever the switch itself does.
        host.setDisplayOn(on->asBool());
        power.setDisplayPower(on->asBool(), answerWith(std::move(reply)));
        return;
    }
    case ChannelMethod::getNetworkInterfaceAddresses:
        reply->success(collectIpv4InterfaceAddresses());
        return;
    case ChannelMethod::getWakeOnLanStatus:
        reply->success(readWakeOnLanStatus());
        return;
    }
    // Reached only for a method that findChannelMethod() knows but the switch has no case for,
    // since each case returns.
    reply->notImplemented();
}

} // namespace tavrimex::host
