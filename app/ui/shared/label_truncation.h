#pragma once

#include <QString>

namespace tavrimex {

// Filter chips show at most this many characters of a device's name.
inline constexpr int kMaxLabelCharacters = 32;

// The number of user-perceived characters (grapheme clusters): an emoji, a flag or a
// letter with a combining accent counts once, however many UTF-16 units it takes.
int characterCount(const QString& text);

// A label of at most 32 characters unchanged; a longer one as its first 29 characters and
// "...". Cuts only between characters, so an emoji or a surrogate pair is never split.
QString truncateLabel(const QString& label);

} // namespace tavrimex
