// The generated key index against the English file it was generated from: every key path
// is found with its kind and placeholders, and reads back its own English text.
#include "i18n/key_index.h"
#include "translations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace tavrimex {
namespace {

// Serves two checks: an object made up only of these names counts as one plural text, and a plural
// entry must have as many table slots as this list has names, six.
const QStringList kPluralCategories{"zero", "one", "two", "few", "many", "other"};

// A file that can't be opened is recorded as a failure but doesn't stop the caller, as EXPECT
// works in a function that returns a value. Missing or invalid JSON yields an empty object, and
// the size check on the index then fails as well.
QJsonObject readObject(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The emptiness check matters because all_of is true for an empty range, which would turn an empty
// group into a plural. One foreign name makes a group: {"one", "other"} is a plural, {"one",
// "title"} is not.
bool isPluralObject(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return !keys.isEmpty() && std::all_of(keys.begin(), keys.end(),
                                          [](const QString& k) { return kPluralCategories.contains(k); });
}

// Key path -> value of the English file, groups flattened.
void flatten(const QJsonObject& node, const QString& prefix, std::map<QString, QJsonValue>& out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        // Only groups are descended into. A plural object stays whole under one path, as do arrays
        // and strings, because the index holds one entry for each of them; an empty group adds
        // nothing.
        if (it->isObject() && !isPluralObject(it->toObject())) {
            flatten(it->toObject(), path, out);
        } else {
            out[path] = *it;
        }
    }
}

// The expected side of the comparison, read straight from the JSON sources so that it doesn't
// depend on the generated table.
struct EnglishCatalogue {
    std::map<QString, QJsonValue> keys;
    std::map<QString, QString> aliases; // alias -> canonical

    EnglishCatalogue() {
        flatten(readObject(QStringLiteral(TAVRIMEX_I18N_SOURCE_DIR "/en.json")), {}, keys);
        const QJsonObject a = readObject(QStringLiteral(TAVRIMEX_I18N_ALIASES));
        for (auto it = a.begin(); it != a.end(); ++it) {
            aliases[it.key()] = it->toString();
        }
    }
};

// Both files are read once, on the first call, and the tests share the result through a const
// reference.
const EnglishCatalogue& english() {
    static const EnglishCatalogue catalogue;
    return catalogue;
}

// Names come back sorted and without repeats, so "{b} {a} {b}" gives a, b. The index is compared
// with this list element by element and must keep the same order.
QStringList placeholdersOf(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QStringList names;
    for (const auto& m : placeholder.globalMatch(text)) {
        names.append(m.captured(1));
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

// The length is passed along because a string_view need not end in a null character.
QStringList indexPlaceholders(const KeyIndexEntry& entry) {
    QStringList names;
    for (std::string_view p : entry.placeholders) {
        names.append(QString::fromLatin1(p.data(), static_cast<qsizetype>(p.size())));
    }
    return names;
}

std::string str(const QString& s) {
    return s.toStdString();
}

// Each placeholder filled with a marker of its own name, so a swapped pair shows.
QVariantMap markerArgs(const QStringList& names) {
    QVariantMap args;
    for (const QString& n : names) {
        args.insert(n, u'<' + n + u'>');
    }
    return args;
}

// Builds the expected text without the translation code: "{count}" becomes "<count>", the same
// marker that markerArgs passes as the argument. Markers contain no braces, so a later round can't
// replace part of an earlier one.
QString withMarkers(QString text, const QStringList& names) {
    for (const QString& n : names) {
        text.replace(u'{' + n + u'}', u'<' + n + u'>');
    }
    return text;
}

TEST(KeyIndex, IsSortedWithoutDuplicatesAndHoldsEveryKeyAndAliasOnce) {
    const auto index = keyIndex();
    ASSERT_FALSE(index.empty());
    for (std::size_t i = 1; i < index.size(); ++i) {
        // Strictly less rules out duplicates as well as wrong order.
        EXPECT_LT(index[i - 1].path, index[i].path) << "at " << index[i].path;
    }
    // Together with the check below that each path is a key or an alias but not both, equal sizes
    // prove that nothing is left out.
    EXPECT_EQ(index.size(), english().keys.size() + english().aliases.size());
    for (const KeyIndexEntry& e : index) {
        const QString path = QString::fromLatin1(e.path.data(), static_cast<qsizetype>(e.path.size()));
        const bool isKey = english().keys.count(path) != 0;
        const bool isAlias = english().aliases.count(path) != 0;
        EXPECT_TRUE(isKey != isAlias) << e.path << " is neither an English key nor an alias, or both";
        // Compares addresses, so the loop must take its entries by reference; a copy would never
        // equal the table's own element. Both overloads of findKey have to reach that element.
        EXPECT_EQ(findKey(e.path), &e);
        EXPECT_EQ(findKey(QStringView(path)), &e);
    }
}

TEST(KeyIndex, EveryEnglishKeyHasItsKindPlaceholdersAndText) {
    Translations en;
    for (const auto& [path, value] : english().keys) {
        SCOPED_TRACE(str(path));
        const KeyIndexEntry* entry = findKey(QStringView(path));
        // Stops the whole test at the first path not found, since the lines below dereference the
        // entry.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->canonical, entry->path);
        if (value.isString()) {
            const QStringList names = placeholdersOf(value.toString());
            EXPECT_EQ(entry->kind, TextKind::plain);
            EXPECT_EQ(entry->entryCount, 1);
            EXPECT_EQ(indexPlaceholders(*entry), names);
            EXPECT_EQ(en.text(path, markerArgs(names)), withMarkers(value.toString(), names));
        } else if (value.isArray()) {
            const QJsonArray items = value.toArray();
            EXPECT_EQ(entry->kind, TextKind::list);
            EXPECT_EQ(entry->entryCount, items.size());
            EXPECT_TRUE(entry->placeholders.empty());
            // A list has one index entry, yet its items are read through the list's path plus a
            // position from 0, such as path.0 for the first.
            for (int i = 0; i < items.size(); ++i) {
                EXPECT_EQ(en.text(path + u'.' + QString::number(i)), items[i].toString()) << "item " << i;
            }
        } else {
            const QJsonObject forms = value.toObject();
            EXPECT_EQ(entry->kind, TextKind::plural);
            // Six slots are expected even where the English file gives only some of the forms.
            EXPECT_EQ(entry->entryCount, kPluralCategories.size());
            EXPECT_EQ(indexPlaceholders(*entry), QStringList{"n"});
            // English: one for 1, other for everything else.
            EXPECT_EQ(en.text(path, {{"n", 1}}), forms.value("one").toString().replace("{n}", "1"));
            EXPECT_EQ(en.text(path, {{"n", 7}}), forms.value("other").toString().replace("{n}", "7"));
        }
    }
}

TEST(KeyIndex, AliasesReadTheirCanonicalKey) {
    Translations en;
    for (const auto& [alias, canonical] : english().aliases) {
        SCOPED_TRACE(str(alias));
        const KeyIndexEntry* entry = findKey(QStringView(alias));
        const KeyIndexEntry* target = findKey(QStringView(canonical));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(target, nullptr);
        // An alias keeps its own path but names the target's as canonical and shares its table
        // position, so no text is stored twice.
        EXPECT_EQ(entry->canonical, target->path);
        EXPECT_EQ(entry->entry, target->entry);
        EXPECT_EQ(entry->kind, target->kind);
        const QVariantMap args = markerArgs(indexPlaceholders(*target));
        EXPECT_EQ(en.text(alias, args), en.text(canonical, args));
    }
}

// The typed accessors and the lookup by path read the same table entries.
TEST(KeyIndex, PathLookupAgreesWithTheTypedAccessors) {
    Translations en;
    EXPECT_EQ(en.text(u"powerTab.title"), en.powerTab().title());
    EXPECT_EQ(en.text(u"settingsTab.wakeOnLan.disabled.title"),
              en.settingsTab().wakeOnLan().disabled().title());
    EXPECT_EQ(en.text(u"powerActions.deletedCount", {{"count", 12}}), en.powerActions().deletedCount(12));
    EXPECT_EQ(en.text(u"duration.hours", {{"n", 3}}), en.duration().hours(3));
    EXPECT_EQ(en.text(u"powerTab.listHint"), en.powerTab().listHint());
    // Groups were dissolved when the paths were flattened, so only their members can be found; a
    // group's path and an empty one both give null.
    EXPECT_EQ(findKey(std::string_view("powerTab")), nullptr) << "a group is no key";
    EXPECT_EQ(findKey(std::string_view("")), nullptr);
    EXPECT_EQ(textKindName(TextKind::plural), "plural");
}

} // namespace
} // namespace tavrimex
