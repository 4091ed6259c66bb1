#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrimex::win {

// The app's argument list: every split argument after the program name, converted to UTF-8, in order.
std::vector<std::string> ArgumentsAfterProgramName(const std::vector<std::u16string_view>& splitCommandLine);

} // namespace tavrimex::win
