// The shipped language files against English: every key in every language with the same
// placeholders. This is the build check of the generator, run again on the files as they
// are shipped (the export copies them byte for byte).

#include "i18n/app_locale.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace tavrimex {
namespace {

using KeyMap = std::map<QString, QJsonValue>;

// Tells a plural entry from a group of keys by its key names alone. {"one", "other"} is a plural;
// a single foreign key, as in {"one", "title"}, makes it a group. An empty object must be refused
// first, since the loop would otherwise accept it.
bool isPluralObject(const QJsonObject& object) {
    static const QStringList categories{"zero", "one", "two", "few", "many", "other"};
    if (object.isEmpty()) {
        return false;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!categories.contains(it.key())) {
            return false;
        }
    }
    return true;
}

// Turns nested groups into dotted paths, so {"a": {"b": "x"}} yields "a.b". Plural objects stay
// whole as one value: languages need different sets of forms, and separate paths would show up as
// missing or extra keys.
void flatten(const QJsonObject& object, const QString& prefix, KeyMap& out) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        if (it->isObject() && !isPluralObject(it->toObject())) {
            flatten(it->toObject(), path, out);
        } else {
            out[path] = *it;
        }
    }
}

// Returns nullopt only when the file cannot be opened. Broken JSON records a failure and gives an
// empty map, because an invalid document has an empty object.
std::optional<KeyMap> readLanguage(AppLocale locale) {
    QFile file(QStringLiteral(TAVRIMEX_I18N_SOURCE_DIR) + u'/' + languageTag(locale) +
               QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A fatal ASSERT would not compile here, as it needs a function returning void.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << languageTag(locale).toStdString();
    KeyMap keys;
    flatten(document.object(), {}, keys);
    return keys;
}

QStringList placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QStringList names;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        names.append(it.next().captured(1));
    }
    // Sorting lets word order differ between languages. Repeats are kept, so a placeholder used
    // twice in English must be used twice elsewhere.
    names.sort();
    return names;
}

// Placeholder signature of a value: one entry per text in it.
QStringList signature(const QJsonValue& value) {
    // Values of different kinds never compare equal: a text without placeholders gives one empty
    // entry, a list its length, a plural the word "plural". The number of plural forms is left out
    // on purpose of the comparison, since it varies by language.
    QStringList out;
    if (value.isString()) {
        out.append(placeholders(value.toString()).join(u','));
    } else if (value.isArray()) {
        out.append(QStringLiteral("list of %1").arg(value.toArray().size()));
    } else if (value.isObject()) {
        out.append(QStringLiteral("plural"));
        for (const QJsonValue& form : value.toObject()) {
            // Each form must hold {n} exactly once; none, two or another name adds an entry that a
            // well-formed plural does not have.
            if (placeholders(form.toString()) != QStringList{QStringLiteral("n")}) {
                out.append(QStringLiteral("bad form"));
            }
        }
    }
    return out;
}

TEST(CatalogueFiles, EveryKeyInEveryLanguageWithTheSamePlaceholders) {
    const auto english = readLanguage(AppLocale::en);
    ASSERT_TRUE(english) << "en.json is missing in " << TAVRIMEX_I18N_SOURCE_DIR;
    // With an empty English map the loops below would have nothing to compare for any key.
    ASSERT_GT(english->size(), 3u);

    QStringList incomplete;
    for (AppLocale locale : AppLocaleUtils::locales()) {
        const std::string tag = languageTag(locale).toStdString();
        const auto language = readLanguage(locale);
        int missing = 0;
        for (const auto& [path, value] : *english) {
            // A language without a file counts every English key as missing. The default iterator
            // is then never compared, because the test for the language comes first.
            const auto it = language ? language->find(path) : KeyMap::const_iterator();
            if (!language || it == language->end()) {
                ++missing;
                continue;
            }
            EXPECT_EQ(signature(it->second), signature(value)) << tag << ": " << path.toStdString();
            if (it->second.isString()) {
                EXPECT_FALSE(it->second.toString().trimmed().isEmpty()) << tag << ": " << path.toStdString();
            }
        }
        // The loop above walks English keys only, so keys that exist just in this language need a
        // pass of their own.
        if (language) {
            for (const auto& [path, value] : *language) {
                EXPECT_TRUE(english->count(path)) << tag << ": extra key " << path.toStdString();
            }
        }
        if (missing > 0) {
            incomplete.append(QStringLiteral("%1 lacks %2 of %3 keys")
                                  .arg(languageTag(locale))
                                  .arg(missing)
                                  .arg(english->size()));
        }
    }
    // Gaps are gathered over all languages and reported once; the build setting decides between
    // failure and skip. Expectations that failed earlier still fail the test, even when it ends in
    // a skip.
    if (!incomplete.isEmpty()) {
        const std::string report = incomplete.join(QStringLiteral("; ")).toStdString();
        if (TAVRIMEX_I18N_REQUIRE_COMPLETE) {
            ADD_FAILURE() << report;
        } else {
            GTEST_SKIP() << "incomplete languages (TAVRIMEX_I18N_REQUIRE_COMPLETE is OFF): " << report;
        }
    }
}

TEST(CatalogueFiles, DeviceTypeLabelsKeepThePlatformNames) {
    for (AppLocale locale : AppLocaleUtils::locales()) {
        const auto language = readLanguage(locale);
        // Absent files and keys are passed over here, as the completeness test already reports
        // them.
        if (!language || !language->count(QStringLiteral("deviceTypeLabels"))) {
            continue;
        }
        const QJsonArray labels = language->at(QStringLiteral("deviceTypeLabels")).toArray();
        // Must stop the test on a wrong size, since the entries are indexed next.
        ASSERT_EQ(labels.size(), 7) << languageTag(locale).toStdString();
        const QStringList fixed{"Android", "iOS", "Mac", "Windows", "Linux"};
        // Only the first five labels are product names. The last two are ordinary words and are
        // translated.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(labels[i].toString(), fixed[i]) << languageTag(locale).toStdString();
        }
        EXPECT_EQ(language->at(QStringLiteral("appName")).toString(), QStringLiteral("Tavrimex"));
    }
}

// French sets its two-part marks (: ; ! ? and the guillemets) apart with a space that must not
// break: a line that starts with ":" reads as a fault. The texts carry U+00A0 there.
TEST(CatalogueFiles, FrenchMarksKeepTheirSpaceWithoutABreak) {
    const auto french = readLanguage(AppLocale::fr);
    // French is required here, unlike in the tests above: the map is dereferenced below.
    ASSERT_TRUE(french);
    // Finds a plain space before a mark that is followed by whitespace or the end of the text, or
    // one right after an opening guillemet. "Erreur : x" matches; with U+00A0 before the colon it
    // does not.
    static const QRegularExpression breakable(QStringLiteral(" [:;!?\u00bb](?=\\s|$)|\u00ab "));
    for (const auto& [key, value] : *french) {
        QStringList texts;
        if (value.isString()) {
            texts.append(value.toString());
        } else if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                texts.append(item.toString());
            }
        } else {
            // What is neither text nor list is read as a plural; toObject() gives an empty object
            // for other kinds, which adds no texts.
            for (const QJsonValue& form : value.toObject()) {
                texts.append(form.toString());
            }
        }
        for (const QString& text : texts) {
            EXPECT_FALSE(breakable.match(text).hasMatch()) << key.toStdString() << ": " << text.toStdString();
        }
    }
}

} // namespace
} // namespace tavrimex
