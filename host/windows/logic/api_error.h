#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrimex::win {

inline constexpr const char* kWindowsApiErrorCode = "windowsApiError";
inline constexpr const char* kInvalidArgumentsCode = "invalidArguments";
inline constexpr const char* kDisplayOnMustBeBool = "displayOn must be a boolean";

// "<api> failed", with ": Windows error <n>" when the thread's last error was set.
std::string ApiErrorMessage(std::string_view apiName, std::uint32_t lastError);

} // namespace tavrimex::win
