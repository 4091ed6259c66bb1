#pragma once

#include "tavrimex/method_reply.h"

#include <string>

namespace tavrimex::host {

// Outcome of one action call. The Linux host reports failures under the name of the Windows call
// that the Windows host makes for the same method, so the app shows the same texts whichever host
// answered; `detail` adds what Linux said (a D-Bus error, an errno text) where there is something.
struct ApiResult {
    bool ok = true;
    std::string apiName;
    std::string detail;

    static ApiResult success() { return {}; }
    static ApiResult failure(std::string apiName, std::string detail = {}) {
        return {false, std::move(apiName), std::move(detail)};
    }
};

// "windowsApiError" with "<api> failed" (and ": <detail>"), or success true.
inline void sendApiResult(engine::MethodReply& reply, const ApiResult& result) {
    if (result.ok) {
        reply.success(true);
        return;
    }
    std::string message = result.apiName + " failed";
    if (!result.detail.empty()) {
        message += ": " + result.detail;
    }
    reply.error("windowsApiError", message);
}

} // namespace tavrimex::host
