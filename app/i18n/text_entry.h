#pragma once

#include <cstddef>

namespace tavrimex {

// One text of a language's generated table: static UTF-16 data and its length in code
// units, or null for a plural form that the language does not give. Kept free of Qt so
// the generated tables compile quickly.
struct TextEntry {
    const char16_t* data;
    std::ptrdiff_t size;
};

} // namespace tavrimex
