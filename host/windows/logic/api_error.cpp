/*
 * Builds the text for a failed system call: "LockWorkStation" with error 5 gives "LockWorkStation
 * failed: Windows error 5".
 */
#include "api_error.h"

namespace tavrimex::win {

std::string ApiErrorMessage(std::string_view apiName, std::uint32_t lastError) {
    std::string message(apiName);
    message += " failed";
    if (lastError != 0) {
        message += ": Windows error ";
        message += std::to_string(lastError);
    }
    return message;
}

} // namespace tavrimex::win
