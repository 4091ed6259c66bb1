#include "runner_channel.h"

#include "network_addresses.h"
#include "wake_on_lan_status.h"

#include <string_view>

namespace tavrimex::host {

namespace {

using Reply = std::shared_ptr<engine::MethodReply>;

PowerBackend::Done answerWith(Reply reply) {
    return [reply = std::move(reply)](ApiResult result) { sendApiResult(*reply, result); };
}

} // namespace

void handleRunnerMethodCall(RunnerHost& host, const codec::MethodCall& call, Reply reply) {
    const std::string_view m = call.method;
    PowerBackend& power = host.power();
    if (m == "centerWindow") {
        reply->success(host.centerWindow());
    } else if (m == "isAppWindowOnTop") {
        reply->success(host.isAppWindowOnTop());
    } else if (m == "isDisplayOn") {
        reply->success(host.displayOn());
    } else if (m == "keepAwake") {
        power.keepAwake(answerWith(std::move(reply)));
    } else if (m == "cancelKeepAwake") {
        power.cancelKeepAwake(answerWith(std::move(reply)));
    } else if (m == "sleep") {
        power.sleep(answerWith(std::move(reply)));
    } else if (m == "lock") {
        power.lock(answerWith(std::move(reply)));
    } else if (m == "restart") {
        power.restart(answerWith(std::move(reply)));
    } else if (m == "shutdown") {
        power.shutdown(answerWith(std::move(reply)));
    } else if (m == "logout") {
        power.logout(answerWith(std::move(reply)));
    } else if (m == "setDisplayOn") {
        const codec::EncodableValue* on = call.arguments.find("displayOn");
        if (!on || !on->isBool()) {
            reply->error("invalidArguments", "displayOn must be a boolean");
            return;
        }
        // The requested state counts from now on, whatever the switch itself does.
        host.setDisplayOn(on->asBool());
        power.setDisplayPower(on->asBool(), answerWith(std::move(reply)));
    } else if (m == "getNetworkInterfaceAddresses") {
        reply->success(collectIpv4InterfaceAddresses());
    } else if (m == "getWakeOnLanStatus") {
        reply->success(readWakeOnLanStatus());
    } else {
        reply->notImplemented();
    }
}

} // namespace tavrimex::host
