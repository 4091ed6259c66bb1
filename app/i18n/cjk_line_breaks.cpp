#include "i18n/cjk_line_breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace tavrimex {

namespace {

constexpr char16_t kWordJoiner = 0x2060;
// The prolonged sound mark belongs to katakana words ("ディスプレー"), though its script is
// "common".
constexpr UChar32 kProlongedSoundMark = 0x30FC;

enum class Kind { han, hiragana, katakana, other };

Kind kindOf(UChar32 c) {
    if (c == kProlongedSoundMark) {
        return Kind::katakana;
    }
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(c, &status)) {
    case USCRIPT_HAN:
        return Kind::han;
    case USCRIPT_HIRAGANA:
        return Kind::hiragana;
    case USCRIPT_KATAKANA:
        return Kind::katakana;
    default:
        return Kind::other;
    }
}

bool isLetter(UChar32 c) {
    return kindOf(c) != Kind::other;
}

// A mark that may not start a line and closes what comes before it ("。", "、", "！", "」").
bool closes(UChar32 c) {
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
    case U_LB_CLOSE_PUNCTUATION:
    case U_LB_CLOSE_PARENTHESIS:
    case U_LB_EXCLAMATION:
    case U_LB_INFIX_NUMERIC:
    case U_LB_NONSTARTER:
        return true;
    default:
        return false;
    }
}

// Where Japanese may break between two letters besides ICU's phrase boundaries: never before
// hiragana (an ending or a particle belongs to what precedes it), and inside a run of kanji or
// of katakana only between two of ICU's words (one compound, one loan word stays whole).
bool japaneseMayBreak(UChar32 before, UChar32 after, bool betweenWords) {
    const Kind a = kindOf(before);
    const Kind b = kindOf(after);
    if (b == Kind::hiragana) {
        return false;
    }
    return betweenWords || !(a == b && (a == Kind::han || a == Kind::katakana));
}

std::unique_ptr<icu::BreakIterator> iterator(const char* locale, bool words) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale);
    std::unique_ptr<icu::BreakIterator> it(words ? icu::BreakIterator::createWordInstance(where, status)
                                                 : icu::BreakIterator::createLineInstance(where, status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
}

std::set<int32_t> boundaries(icu::BreakIterator* it, const icu::UnicodeString& text) {
    std::set<int32_t> out;
    if (!it) {
        return out;
    }
    it->setText(text);
    for (int32_t at = it->first(); at != icu::BreakIterator::DONE; at = it->next()) {
        out.insert(at);
    }
    return out;
}

// The places in one stretch of text (no placeholder in it) where a joiner goes; `atEnd`: the
// stretch ends the whole text.
std::set<int32_t> joins(bool japanese, const icu::UnicodeString& text, bool atEnd) {
    std::set<int32_t> out;
    const std::set<int32_t> words = boundaries(iterator(japanese ? "ja" : "zh", true).get(), text);
    const std::set<int32_t> phrases =
        japanese ? boundaries(iterator("ja@lw=phrase", false).get(), text) : std::set<int32_t>{};
    int32_t previous = -1;
    for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
        if (previous >= 0) {
            const UChar32 before = text.char32At(previous);
            const UChar32 after = text.char32At(at);
            if (isLetter(before) && isLetter(after) && japanese &&
                (!phrases.count(at) || !japaneseMayBreak(before, after, words.count(at) > 0))) {
                out.insert(at);
            }
        }
        previous = at;
    }
    // Words of two letters stay whole.
    for (auto it = words.begin(); it != words.end() && std::next(it) != words.end(); ++it) {
        const int32_t start = *it;
        const int32_t end = *std::next(it);
        if (text.countChar32(start, end - start) != 2) {
            continue;
        }
        const int32_t middle = text.moveIndex32(start, 1);
        if (isLetter(text.char32At(start)) && isLetter(text.char32At(middle))) {
            out.insert(middle);
        }
    }
    // Nor is the last letter before a closing mark or the end of the text left alone.
    for (int32_t at = 0; at <= text.length(); at = at < text.length() ? text.moveIndex32(at, 1) : at + 1) {
        const bool ending = at == text.length() ? atEnd : closes(text.char32At(at));
        if (!ending || at == 0) {
            continue;
        }
        const int32_t last = text.moveIndex32(at, -1);
        if (last == 0 || !isLetter(text.char32At(last))) {
            continue;
        }
        const int32_t first = text.moveIndex32(last, -1);
        if (isLetter(text.char32At(first))) {
            out.insert(last);
        }
    }
    // A letter never stands alone between two breaks ("、|再|起動"): it joins what follows, or,
    // before a break it cannot join, what precedes it.
    const std::set<int32_t> lines = boundaries(iterator(japanese ? "ja" : "zh", false).get(), text);
    std::vector<int32_t> cuts;
    for (const int32_t at : lines) {
        if (!out.count(at)) {
            cuts.push_back(at);
        }
    }
    const auto betweenLetters = [&](int32_t at) {
        return at > 0 && at < text.length() && isLetter(text.char32At(text.moveIndex32(at, -1))) &&
               isLetter(text.char32At(at));
    };
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        int32_t letters = 0;
        for (int32_t at = cuts[i]; at < cuts[i + 1]; at = text.moveIndex32(at, 1)) {
            letters += isLetter(text.char32At(at)) ? 1 : 0;
        }
        if (letters != 1) {
            continue;
        }
        if (betweenLetters(cuts[i + 1])) {
            out.insert(cuts[i + 1]);
        } else if (betweenLetters(cuts[i])) {
            out.insert(cuts[i]);
        }
    }
    return out;
}

QString joined(bool japanese, QString stretch, bool atEnd) {
    if (japanese) {
        // Nor after a blank: the particle stays with the name before it ("{device} に").
        for (qsizetype at = 0; at + 1 < stretch.size(); ++at) {
            if (stretch.at(at) == u' ' && kindOf(stretch.at(at + 1).unicode()) == Kind::hiragana) {
                stretch[at] = QChar(QChar::Nbsp);
            }
        }
    }
    const icu::UnicodeString text(reinterpret_cast<const UChar*>(stretch.utf16()), int32_t(stretch.size()));
    const std::set<int32_t> places = joins(japanese, text, atEnd);
    if (places.empty()) {
        return stretch;
    }
    QString out;
    out.reserve(stretch.size() + qsizetype(places.size()));
    int32_t from = 0;
    for (const int32_t at : places) {
        out += QStringView(stretch).mid(from, at - from);
        if (at > 0 && stretch.at(at - 1) != QChar(kWordJoiner) && stretch.at(at) != QChar(kWordJoiner)) {
            out += QChar(kWordJoiner);
        }
        from = at;
    }
    out += QStringView(stretch).mid(from);
    return out;
}

} // namespace

bool breaksByPhrase(AppLocale locale) {
    return locale == AppLocale::ja || locale == AppLocale::zhHans || locale == AppLocale::zhHant;
}

QString withCjkLineBreaks(AppLocale locale, const QString& text) {
    if (!breaksByPhrase(locale)) {
        return text;
    }
    const bool japanese = locale == AppLocale::ja;
    // A placeholder's name is no text to join, and what it is filled with is not the
    // catalogue's.
    QString out;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(u'{', from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
        if (close < 0) {
            out += joined(japanese, text.mid(from), true);
            break;
        }
        out += joined(japanese, text.mid(from, open - from), false);
        out += QStringView(text).mid(open, close + 1 - open);
        from = close + 1;
    }
    return out;
}

bool splitsTwoLetterWord(AppLocale locale, const QString& text, qsizetype at) {
    if (!breaksByPhrase(locale) || at <= 0 || at >= text.size()) {
        return false;
    }
    // The dictionary reads letters only: the joiners come out, and `at` moves with them.
    QString letters;
    qsizetype where = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == at) {
            where = letters.size();
        }
        if (text.at(i) != QChar(kWordJoiner)) {
            letters += text.at(i);
        }
    }
    const icu::UnicodeString plain(reinterpret_cast<const UChar*>(letters.utf16()), int32_t(letters.size()));
    const std::set<int32_t> words =
        boundaries(iterator(locale == AppLocale::ja ? "ja" : "zh", true).get(), plain);
    const auto after = words.upper_bound(int32_t(where));
    if (where <= 0 || words.count(int32_t(where)) || after == words.end() || after == words.begin()) {
        return false;
    }
    const int32_t start = *std::prev(after);
    return plain.countChar32(start, *after - start) == 2 && isLetter(plain.char32At(start)) &&
           isLetter(plain.char32At(plain.moveIndex32(start, 1)));
}

namespace i18n_detail {

namespace {

struct Shown {
    std::vector<QString> texts;
    std::vector<TextEntry> entries;
};

// Built once per language and never freed: the texts are read as raw data for the life of
// the process, the tray's and a last toast's at exit too.
std::array<std::once_flag, kAppLocaleCount> g_shownOnce;
std::array<std::atomic<Shown*>, kAppLocaleCount> g_shown{};

} // namespace

bool shownTextsBuilt(AppLocale locale) {
    return g_shown[static_cast<size_t>(locale)].load() != nullptr;
}

const TextEntry* shownTexts(AppLocale locale, const TextEntry* table, int count) {
    if (!breaksByPhrase(locale)) {
        return table;
    }
    const auto index = static_cast<size_t>(locale);
    std::call_once(g_shownOnce[index], [&] {
        auto* built = new Shown;
        built->texts.reserve(size_t(count));
        built->entries.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            if (!table[i].data) {
                built->entries.push_back({nullptr, 0});
                continue;
            }
            const QString& text = built->texts.emplace_back(withCjkLineBreaks(
                locale, QString::fromRawData(reinterpret_cast<const QChar*>(table[i].data), table[i].size)));
            built->entries.push_back({reinterpret_cast<const char16_t*>(text.utf16()), text.size()});
        }
        g_shown[index].store(built);
    });
    return g_shown[index].load()->entries.data();
}

} // namespace i18n_detail

} // namespace tavrimex
