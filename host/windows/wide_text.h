#pragma once

#include <string>

#include "utf16.h"

namespace tavrimex::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// Windows wide text (NUL-terminated, may be null) to UTF-8; invalid UTF-16 gives the empty string.
inline std::string WideToUtf8(const wchar_t* text) {
    return WideToUtf8(WideView(reinterpret_cast<const char16_t*>(text)));
}

inline std::u16string_view AsUtf16(const wchar_t* text) {
    return WideView(reinterpret_cast<const char16_t*>(text));
}

} // namespace tavrimex::win
