/*
 * Works on locale variables as "NAME=value" lists. sessionLocaleVariables() builds such a list
 * from the environment, and messageLanguagesFromLocaleVariables() turns one from any source into
 * language tags, so lists of different origin can be compared by the languages they ask for.
 */
#include "platform/locale_variables.h"

#include <QMap>

namespace tavrimex {

namespace {

const char* const kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// "de_DE.UTF-8@euro" -> "de-DE".
QString tagOf(const QString& value) {
    qsizetype end = value.size();
    // The cut falls at whichever mark comes first, and either may be absent: "ca_ES@valencia"
    // becomes "ca-ES".
    for (const QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = value.indexOf(stop);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    QString tag = value.left(end);
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return tag;
}

bool isPosixLocale(const QString& value) {
    // The codeset is dropped first, so "C.UTF-8" counts as the C locale too. An empty value does
    // not.
    const QString base = value.section(QLatin1Char('.'), 0, 0);
    return base == QLatin1String("C") || base == QLatin1String("POSIX");
}

} // namespace

QStringList messageLanguagesFromLocaleVariables(const QStringList& assignments) {
    QMap<QString, QString> values;
    for (const QString& assignment : assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        // Entries without "=" or without a name are skipped. The split is at the first "=", so the
        // value may contain more, and a repeated name keeps its last value.
        if (equals > 0) {
            values.insert(assignment.left(equals), assignment.mid(equals + 1));
        }
    }
    QString locale;
    // An empty variable counts as unset and the next one is tried: LC_ALL="" with LANG=de_DE gives
    // de_DE.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = values.value(QString::fromLatin1(name));
        if (!locale.isEmpty()) {
            break;
        }
    }
    if (isPosixLocale(locale)) {
        return {};
    }
    QStringList tags;
    for (const QString& entry :
         values.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        tags.push_back(tagOf(entry));
    }
    // The locale is only a fallback: LANGUAGE=de_AT:de with LANG=en_US gives "de-AT" and "de",
    // without "en-US".
    if (tags.isEmpty() && !locale.isEmpty()) {
        tags.push_back(tagOf(locale));
    }
    return tags;
}

QStringList sessionLocaleVariables() {
    QStringList assignments;
    for (const char* name : kNames) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            assignments.push_back(QString::fromLatin1(name) + QLatin1Char('=') + value);
        }
    }
    return assignments;
}

} // namespace tavrimex
