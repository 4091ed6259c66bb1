#pragma once

#include <QStringView>

#include <cstddef>
#include <span>
#include <string_view>

namespace tavrimex {

// What a key path holds.
enum class TextKind {
    plain,  // one text, possibly with {name} placeholders
    plural, // the forms zero..other, each "{n}" and a unit; read with a count n
    list,   // a fixed list of plain texts (deviceTypeLabels); item i is "path.i"
};

// One key path of the catalogue, as the generator found it in the English file. Aliases
// (key_aliases.json) have entries of their own that point at the canonical key's texts.
struct KeyIndexEntry {
    std::string_view path;
    // The key whose texts this path reads: the path itself unless it is an alias.
    std::string_view canonical;
    // First entry in every language's text table.
    int entry;
    TextKind kind;
    // Table entries the key spans: 1, 6 for a plural (zero..other), the size of a list.
    int entryCount;
    // The placeholder names of the English text, sorted ("n" for a plural).
    std::span<const std::string_view> placeholders;
};

namespace i18n_detail {
// Generated into key_index_data.cpp, sorted by path.
extern const KeyIndexEntry kKeyIndex[];
extern const std::size_t kKeyIndexSize;
} // namespace i18n_detail

// Every key path of the catalogue, sorted by path (byte order).
std::span<const KeyIndexEntry> keyIndex();
// The entry of an ASCII key path ("powerTab.title"), or null.
const KeyIndexEntry* findKey(std::string_view path);
const KeyIndexEntry* findKey(QStringView path);

// "plain", "plural" or "list".
std::string_view textKindName(TextKind kind);

} // namespace tavrimex
