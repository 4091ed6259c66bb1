// Reading texts by key path: the generated key index, Translations::text and the
// placeholder filling they share with the QML side.
#include "i18n/key_lookup.h"

#include "i18n/i18n_logging.h"
#include "i18n/key_index.h"
#include "translations.h"

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tavrimex {

namespace {

// A binding that reads a broken key is evaluated again and again; each fault is reported
// once. Bounded, so that paths made from data cannot grow the set without end.
constexpr qsizetype kMaxReportedFaults = 256;

void warnOnce(const QString& message) {
    static QMutex mutex;
    static QSet<QString> reported;
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(message) || reported.size() >= kMaxReportedFaults) {
            return;
        }
        reported.insert(message);
    }
    qCWarning(lcI18n).noquote() << message;
}

// Only ASCII key paths exist; anything else names no key.
bool toAsciiPath(QStringView path, QByteArray& out) {
    out.reserve(path.size());
    for (QChar c : path) {
        if (c.unicode() == 0 || c.unicode() > 0x7F) {
            return false;
        }
        out.append(static_cast<char>(c.unicode()));
    }
    return true;
}

// "deviceTypeLabels.6": item 6 of a list key; the item number when the path is one.
const KeyIndexEntry* findListItem(std::string_view path, int& item) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == path.size() || path.size() - dot > 4) {
        return nullptr;
    }
    int number = 0;
    for (char c : path.substr(dot + 1)) {
        if (c < '0' || c > '9') {
            return nullptr;
        }
        number = number * 10 + (c - '0');
    }
    const KeyIndexEntry* list = findKey(path.substr(0, dot));
    if (!list || list->kind != TextKind::list || number >= list->entryCount) {
        return nullptr;
    }
    item = number;
    return list;
}

} // namespace

std::span<const KeyIndexEntry> keyIndex() {
    return {i18n_detail::kKeyIndex, i18n_detail::kKeyIndexSize};
}

const KeyIndexEntry* findKey(std::string_view path) {
    const auto index = keyIndex();
    const auto it = std::lower_bound(index.begin(), index.end(), path,
                                     [](const KeyIndexEntry& e, std::string_view p) { return e.path < p; });
    return it != index.end() && it->path == path ? &*it : nullptr;
}

const KeyIndexEntry* findKey(QStringView path) {
    QByteArray ascii;
    return toAsciiPath(path, ascii) ? findKey(std::string_view(ascii.constData(), ascii.size())) : nullptr;
}

std::string_view textKindName(TextKind kind) {
    switch (kind) {
    case TextKind::plain:
        return "plain";
    case TextKind::plural:
        return "plural";
    case TextKind::list:
        return "list";
    }
    return "plain";
}

QString fillPlaceholders(QStringView text, const QVariantMap& args) {
    std::vector<i18n_detail::TextArgument> arguments;
    arguments.reserve(args.size());
    for (auto it = args.constBegin(); it != args.constEnd(); ++it) {
        arguments.push_back({it.key(), it.value().toString()});
    }
    return i18n_detail::formatTemplate(text, arguments);
}

namespace {

// What a placeholder without its argument does: stays as "{name}", and in Translations::text
// a warning too (a caller forgot it); the QML translator hands the text on unfilled.
enum class Filling { warnOnMissing, leaveUnfilled };

QString lookup(const Translations& translations, QStringView path, const QVariantMap& args, Filling filling) {
    const TextEntry* texts = translations.texts();
    QByteArray ascii;
    const std::string_view key =
        toAsciiPath(path, ascii) ? std::string_view(ascii.constData(), ascii.size()) : std::string_view();
    const KeyIndexEntry* entry = key.empty() ? nullptr : findKey(key);
    if (!entry) {
        int item = 0;
        if (const KeyIndexEntry* list = key.empty() ? nullptr : findListItem(key, item)) {
            return i18n_detail::constantText(texts[list->entry + item]);
        }
        warnOnce(QStringLiteral("Unknown text key \"%1\"; showing the key").arg(path));
        return path.toString();
    }

    switch (entry->kind) {
    case TextKind::list:
        warnOnce(QStringLiteral("Text key \"%1\" is a list; read its items as \"%1.<index>\"").arg(path));
        return path.toString();
    case TextKind::plural: {
        bool ok = false;
        const auto count = args.value(QStringLiteral("n"));
        const int n = count.toInt(&ok);
        if (!ok) {
            warnOnce(QStringLiteral("Text key \"%1\" needs a whole number \"n\"").arg(path));
            // The other form is given in every language; its "{n}" stays visible.
            return i18n_detail::constantText(texts[entry->entry + static_cast<int>(PluralCategory::other)]);
        }
        return i18n_detail::pluralText(translations.meta(), texts + entry->entry, n);
    }
    case TextKind::plain:
        break;
    }

    const TextEntry& text = texts[entry->entry];
    if (entry->placeholders.empty() || filling == Filling::leaveUnfilled) {
        return i18n_detail::constantText(text);
    }
    // The arguments view their names; the names live as long as the arguments.
    std::vector<QString> names;
    std::vector<i18n_detail::TextArgument> arguments;
    names.reserve(entry->placeholders.size());
    arguments.reserve(entry->placeholders.size());
    for (std::string_view name : entry->placeholders) {
        const QString& placeholder =
            names.emplace_back(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        const auto value = args.constFind(placeholder);
        if (value == args.constEnd()) {
            warnOnce(QStringLiteral("Text key \"%1\" lacks its argument \"%2\"").arg(path, placeholder));
            continue;
        }
        arguments.push_back({placeholder, value->toString()});
    }
    return i18n_detail::formatTemplate(QStringView(text.data, text.size), arguments);
}

} // namespace

QString Translations::text(QStringView path, const QVariantMap& args) const {
    return lookup(*this, path, args, Filling::warnOnMissing);
}

QString i18n_detail::unfilledText(const Translations& translations, QStringView path, int n) {
    QVariantMap args;
    if (n >= 0) {
        args.insert(QStringLiteral("n"), n);
    }
    return lookup(translations, path, args, Filling::leaveUnfilled);
}

} // namespace tavrimex
