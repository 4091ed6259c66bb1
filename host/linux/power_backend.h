#pragma once

#include "api_result.h"

#include <functional>
#include <memory>

namespace tavrimex::host {

// The power actions of the native channel. Each completes later (or at once) through `done`,
// exactly once, unless the backend is destroyed first.
class PowerBackend {
public:
    using Done = std::function<void(ApiResult)>;

    virtual ~PowerBackend() = default;

    virtual void keepAwake(Done done) = 0;
    virtual void cancelKeepAwake(Done done) = 0;
    virtual void sleep(Done done) = 0;
    virtual void lock(Done done) = 0;
    virtual void restart(Done done) = 0;
    virtual void shutdown(Done done) = 0;
    virtual void logout(Done done) = 0;
    virtual void setDisplayPower(bool on, Done done) = 0;
};

// Environment that selects the backend: TAVRIMEX_POWER_BACKEND=recording replaces logind with the
// recording backend (writing to the file named by TAVRIMEX_POWER_RECORD, or to standard error), so
// tests never suspend or power off the machine. TAVRIMEX_POWER_FAIL lists recorded calls (comma
// separated, e.g. "sleep,lock") that answer as failing.
inline constexpr auto kPowerBackendVariable = "TAVRIMEX_POWER_BACKEND";
inline constexpr auto kPowerRecordVariable = "TAVRIMEX_POWER_RECORD";
inline constexpr auto kPowerFailVariable = "TAVRIMEX_POWER_FAIL";

std::unique_ptr<PowerBackend> createPowerBackend();

} // namespace tavrimex::host
