/*
 * Converts split arguments to UTF-8; one with invalid UTF-16 stays as an empty string, so later
 * positions do not shift.
 */
#include "command_line.h"

#include "utf16.h"

namespace tavrimex::win {

std::vector<std::string> ArgumentsAfterProgramName(const std::vector<std::u16string_view>& splitCommandLine) {
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < splitCommandLine.size(); ++i) {
        arguments.push_back(WideToUtf8(splitCommandLine[i]));
    }
    return arguments;
}

} // namespace tavrimex::win
