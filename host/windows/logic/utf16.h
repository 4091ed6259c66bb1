#pragma once

#include <string>
#include <string_view>

namespace tavrimex::win {

// UTF-16 to UTF-8 without a terminating NUL. Invalid UTF-16 (a lone surrogate) gives the empty string, so a
// half-converted name never reaches the app; this is the strict mode of the system converter.
std::string WideToUtf8(std::u16string_view text);

// Reads a NUL-terminated UTF-16 string; a null pointer is the empty string.
std::u16string_view WideView(const char16_t* text);

} // namespace tavrimex::win
