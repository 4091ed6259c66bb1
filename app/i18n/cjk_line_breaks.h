#pragma once

#include "i18n/app_locale.h"
#include "i18n/text_entry.h"

#include <QString>

namespace tavrimex {

// Chinese and Japanese set no spaces between words, and Qt's line breaking lets a line end
// between any two of their characters: a katakana word splits ("ディスプレ|イ"), a line starts
// with a particle, a paragraph ends with one character alone ("设|置。"). These put a word
// joiner (U+2060, which draws nothing) wherever a line must not break:
// - Japanese breaks only between phrases: ICU's phrase line breaking (`ja@lw=phrase`), and
//   never before hiragana, where ICU still splits an inflection ("始めま|しょう"), and inside a
//   run of kanji or of katakana only between two dictionary words (not "再|起動"), nor after a
//   blank before hiragana (which becomes a no-break space: "{device} に");
// - in both, a word of two characters stays whole (ICU's dictionary words), and so do the
//   last two characters before a closing mark or the text's end; no letter stands alone
//   between two breaks.
// `{placeholder}`s are left as they are. Other languages' texts come back unchanged.
QString withCjkLineBreaks(AppLocale locale, const QString& text);

// Whether the language's texts go through withCjkLineBreaks.
bool breaksByPhrase(AppLocale locale);

// Whether a line that starts at `at` would split a word of two letters of the language's
// dictionary ("设|置"); the text may hold word joiners. False for other languages.
bool splitsTwoLetterWord(AppLocale locale, const QString& text, qsizetype at);

namespace i18n_detail {

// A language's generated text table as the screens show it: for Chinese and Japanese a copy
// with their line breaks joined (built once, on first use, and kept), for every other language
// the table itself. The language's files on disk (which the export copies) stay as they are.
const TextEntry* shownTexts(AppLocale locale, const TextEntry* table, int count);
// Whether the language's shown table has been built (it is on the first read of a text).
bool shownTextsBuilt(AppLocale locale);

} // namespace i18n_detail

} // namespace tavrimex
