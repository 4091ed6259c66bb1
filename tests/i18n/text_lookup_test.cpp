// Translations::text: placeholders filled after translation and never read again, missing
// arguments and unknown paths answered without a crash, in English and other languages.
#include "async_test.h"
#include "i18n/key_lookup.h"
#include "i18n/translation_factory.h"
#include "translations.h"

#include <QMutex>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

// Collects the warnings of the catalogue's logging category while alive.
class WarningLog {
public:
    // The list is static and outlives each instance, so it is emptied before the handler goes in;
    // a new log then starts without what an earlier one left behind. The replaced handler is kept
    // for the destructor.
    WarningLog() {
        QMutexLocker lock(&mutex());
        messages().clear();
        m_previous = qInstallMessageHandler(&WarningLog::capture);
    }
    // Qt has one message handler per process, so the former one must come back, or later tests
    // would still write into this list.
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    QStringList taken() {
        QMutexLocker lock(&mutex());
        // The exchange leaves an empty list in place, so a call gives just the warnings since the
        // call before.
        return std::exchange(messages(), {});
    }

private:
    // Qt's handler is a plain function pointer and carries no object, so the state it writes to is
    // static. Two logs alive at once would share one list.
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& messages() {
        static QStringList list;
        return list;
    }
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // A message without a category is passed over before the comparison. QByteArray compares
        // the characters, where comparing the two pointers would compare addresses. Messages that
        // do not match are dropped, not handed to the former handler.
        if (type == QtWarningMsg && context.category && QByteArray(context.category) == "I18n") {
            QMutexLocker lock(&mutex());
            messages().append(message);
        }
    }
    QtMessageHandler m_previous = nullptr;
};

// One row of the table: path is UTF-16, expected is UTF-8, and warns asks for exactly one warning;
// without it there must be none.
struct FillCase {
    const char* label;
    const char16_t* path;
    QVariantMap args;
    const char* expected;
    bool warns;
};

TEST(TextLookup, FillsPlaceholdersOnceAndKeepsWhatIsMissing) {
    Translations en;
    const FillCase cases[] = {
        {"plain text", u"powerTab.title", {}, "Power", false},
        {"one placeholder", u"powerActions.pairedWith", {{"device", "Desk"}}, "Paired with Desk", false},
        {"two placeholders",
         u"notifications.failed.wake",
         {{"device", "Desk"}, {"error", "refused"}},
         "Wake signal from Desk failed: refused",
         false},
        // A device named like another placeholder stays literal: the inserted text is never scanned.
        {"value naming a placeholder",
         u"notifications.failed.wake",
         {{"device", "{error}"}, {"error", "{device}"}},
         "Wake signal from {error} failed: {device}",
         false},
        {"value naming itself",
         u"powerActions.pairedWith",
         {{"device", "{device}"}},
         "Paired with {device}",
         false},
        {"Qt arg markers stay", u"powerActions.pairedWith", {{"device", "%1%2"}}, "Paired with %1%2", false},
        {"number argument", u"powerActions.deletedCount", {{"count", 3}}, "(3) Deleted permanently", false},
        {"extra arguments are ignored", u"powerTab.title", {{"device", "Desk"}}, "Power", false},
        {"missing argument stays visible",
         u"notifications.failed.wake",
         {{"device", "Desk"}},
         "Wake signal from Desk failed: {error}",
         true},
        {"no arguments at all", u"powerActions.pairedWith", {}, "Paired with {device}", true},
        {"plural", u"duration.minutes", {{"n", 1}}, "1 min", false},
        {"plural from a text count", u"duration.hours", {{"n", "4"}}, "4 hr", false},
        {"plural without a count", u"duration.minutes", {}, "{n} min", true},
        {"plural with a count that is no number", u"duration.hours", {{"n", "many"}}, "{n} hr", true},
        {"list item", u"deviceTypeLabels.6", {}, "This Device", false},
        {"list item past the end", u"deviceTypeLabels.7", {}, "deviceTypeLabels.7", true},
        {"list as a whole", u"deviceTypeLabels", {}, "deviceTypeLabels", true},
        {"unknown key", u"powerTab.noSuchKey", {}, "powerTab.noSuchKey", true},
        {"a group", u"powerTab", {}, "powerTab", true},
        {"empty path", u"", {}, "", true},
        {"not ASCII", u"powerTab.t\u00EFtle", {}, "powerTab.t\u00EFtle", true},
    };
    // Declared outside the loop, so one handler serves the whole table and taken() parts the rows
    // from each other.
    WarningLog log;
    // The rows share one Translations object and the order counts: a fault that an earlier row had
    // already caused would give no warning here. A new row with warns set needs a fault the rows
    // above have not met.
    for (const FillCase& c : cases) {
        EXPECT_EQ(en.text(c.path, c.args), QString::fromUtf8(c.expected)) << c.label;
        const QStringList warnings = log.taken();
        if (c.warns) {
            // A warning names the key; repeated faults are reported once, so the table's
            // first sight of each fault is what is checked here.
            ASSERT_EQ(warnings.size(), 1) << c.label;
            EXPECT_TRUE(warnings[0].contains(QString::fromUtf16(c.path))) << c.label;
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << c.label << ": " << warnings.join(" | ").toStdString();
        }
    }
    // The same fault again is not reported again.
    EXPECT_EQ(en.text(u"powerTab.noSuchKey"), QStringLiteral("powerTab.noSuchKey"));
    // The table's "unknown key" row already reported this path, so the second lookup still answers
    // with the path but stays silent.
    EXPECT_TRUE(log.taken().isEmpty());
}

TEST(TextLookup, ReadsTheLanguageOfItsObjectWithThatLanguagesPluralRule) {
    LanguageUnits units;
    auto de = test::runTask(loadTranslations(AppLocale::de, units));
    EXPECT_EQ(de->text(u"powerTab.actions.wake"), QStringLiteral("Aufwecken"));
    // The lookup by path and the typed accessor must give the same text, so the two ways in cannot
    // drift apart.
    EXPECT_EQ(de->text(u"powerTab.actions.wake"), de->powerTab().actions().wake());
    EXPECT_EQ(de->text(u"deviceTypeLabels.6"), QStringLiteral("Dieses Gerät"));
    // Arguments go into the translated text, never into the English one.
    EXPECT_EQ(de->text(u"powerActions.pairedWith", {{"device", "{device}"}}),
              de->powerActions().pairedWith(QStringLiteral("{device}")));

    // Polish has four forms: 2 is "few", 5 is "many"; the lookup uses the object's rule.
    auto pl = test::runTask(loadTranslations(AppLocale::pl, units));
    // 1 takes the form "one"; 22 is "few" like 2, and 25 is "many" like 5, so a rule that looked
    // just at small numbers would fail here.
    for (int n : {1, 2, 5, 22, 25}) {
        EXPECT_EQ(pl->text(u"duration.minutes", {{"n", n}}), pl->duration().minutes(n)) << n;
    }
    // An installed rule is followed too.
    auto ruled = test::runTask(loadTranslations(
        AppLocale::de, units, [](int, const PluralForms& forms) { return *forms.other + u'!'; }));
    // The installed rule takes the "other" form whatever the count and adds a mark. Equality alone
    // would also hold if both calls passed over the rule; the mark in the next check shows that it
    // ran.
    EXPECT_EQ(ruled->text(u"duration.minutes", {{"n", 1}}), ruled->duration().minutes(1));
    EXPECT_TRUE(ruled->text(u"duration.minutes", {{"n", 1}}).endsWith(u'!'));
}

TEST(TextLookup, FillPlaceholdersTakesATranslatedTextAndNeverRescans) {
    EXPECT_EQ(fillPlaceholders(u"Wake signal from {device} failed: {error}",
                               {{"device", "{error}"}, {"error", "x"}}),
              QStringLiteral("Wake signal from {error} failed: x"));
    // Both places of {a} are filled from one argument, while {b} has none and stays as written.
    EXPECT_EQ(fillPlaceholders(u"{a}{b}{a}", {{"a", "1"}}), QStringLiteral("1{b}1"));
    // Neither brace is ever closed, so there is no placeholder here, though an argument named
    // "unclosed" is given.
    EXPECT_EQ(fillPlaceholders(u"open { brace and {unclosed", {{"unclosed", "x"}}),
              QStringLiteral("open { brace and {unclosed"));
    EXPECT_EQ(fillPlaceholders(u"", {{"a", "1"}}), QString());
}

} // namespace
} // namespace tavrimex
