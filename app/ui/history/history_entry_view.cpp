/*
 * Turns a history entry into the texts and icons of its list row and details sheet.
 * describeHistoryEntry assembles the whole view from the smaller functions, of which the title and
 * summary can also be asked for alone. The status text splits on the result: a performed entry
 * says what it did, another one gives a reason looked up in kReasons, or its result label when no
 * reason is found. Nothing is kept between calls; wording comes from the Translations passed in
 * and times from the HistoryDateFormat.
 */
#include "ui/history/history_entry_view.h"

#include "i18n/duration_format.h"
#include "translations.h"
#include "ui/history/history_date_format.h"
#include "ui/icons/icon_names.h"

#include <QLocale>

#include <array>

namespace tavrimex {

namespace {

const QString kSeparator = QStringLiteral(" • ");
// The no-break space ties the bullet to the part before it, and the ordinary space after it is
// where a line may break.
const QString kSummarySeparator = QStringLiteral("\u00A0• ");

HistoryIcon mi(char32_t code) {
    return {kIconFontMaterial.toString(), code};
}
HistoryIcon mdi(char32_t code) {
    return {kIconFontMaterialDesign.toString(), code};
}

QString text(const Translations& texts, const char* path, const QVariantMap& args = {}) {
    return texts.text(QString::fromLatin1(path), args);
}

// One table serves both lookups in historyReasonText, first by word and then by status code. A
// zero code keeps a row out of the second lookup.
struct ReasonRow {
    const char* word;
    int statusCode; // 0: the word only
    const char* key;
};

// In the order the words are compared. Status codes stand for the peer's answer when the
// entry carries no word of its own.
constexpr std::array<ReasonRow, 13> kReasons = {{
    {"malformed", 0, "historyTab.reasons.malformed"},
    {"action-mismatch", 0, "historyTab.reasons.actionMismatch"},
    {"unpaired", 401, "historyTab.reasons.notPaired"},
    {"no-permission", 403, "historyTab.reasons.noPermission"},
    {"invalid-display-state", 0, "historyTab.reasons.invalidDisplayState"},
    {"invalid-state", 0, "historyTab.reasons.invalidState"},
    {"invalid-duration", 0, "historyTab.reasons.invalidDuration"},
    {"rate-limit", 429, "historyTab.reasons.tooManyRequests"},
    {"unsupported", 501, "historyTab.reasons.unsupported"},
    {"bad-request", 400, "historyTab.reasons.invalidRequest"},
    {"server-error", 500, "historyTab.reasons.serverError"},
    {"network-error", 0, "historyTab.reasons.unreachable"},
    {"request-failed", 0, "historyTab.reasons.requestFailed"},
}};

// A local entry gives an empty text, which historyEntrySummary takes as "leave the arrow out".
QString arrow(PowerHistoryDirection direction) {
    switch (direction) {
    case PowerHistoryDirection::incoming:
        return QStringLiteral("↓");
    case PowerHistoryDirection::outgoing:
        return QStringLiteral("↑");
    case PowerHistoryDirection::local:
        break;
    }
    return QString();
}

// Digits, spaces and punctuation take the default branch, so they get a joiner only through an
// ideograph next to them.
bool breaksBesideIdeographs(QChar c) {
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

constexpr QChar kWordJoiner(0x2060);
constexpr QChar kRightToLeftMark(0x200F);

// The text with no place left to break a line: spaces become no-break spaces, and a word joiner
// goes beside each Chinese or Japanese character (which may otherwise break from a digit). Qt
// breaks a line after any ordinary space, joiner or not, so the spaces must go. Under
// right-to-left text a right-to-left mark follows each of them: the bidirectional algorithm
// takes a no-break space between two numbers for a number separator, and would run an Arabic
// date's year and its time into one number drawn in the wrong order.
QString unbroken(const QString& text, bool rightToLeft) {
    QString out;
    // Room for a joiner before each character; this is only a reservation, and the text can still
    // grow past it.
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i) == u' ' ? QChar(QChar::Nbsp) : text.at(i);
        // Looks at both sides of the gap and adds one joiner per gap, never a leading one. "5月3日"
        // gets three: before 月 because of 月 itself, before 3 because 月 precedes it, and before 日.
        // A date such as "5/3/2024" gets none.
        if (i > 0 && (breaksBesideIdeographs(c) || breaksBesideIdeographs(text.at(i - 1)))) {
            out += kWordJoiner;
        }
        out += c;
        // Tests the converted character, so a no-break space that ICU put into the pattern gets
        // its mark just like a replaced one.
        if (c == QChar(QChar::Nbsp) && rightToLeft) {
            out += kRightToLeftMark;
        }
    }
    return out;
}

QString durationArgText(const Translations& texts, const char* path, int seconds) {
    return text(texts, path, {{QStringLiteral("duration"), formatKeepAwakeDuration(texts, seconds)}});
}

} // namespace

QString historyEntryTitle(const Translations& texts, const PowerHistoryEntry& entry) {
    // Tests that a length is present, not that it is above zero; a keep-awake without one gets the
    // plain action label.
    if (entry.action == PowerAction::keepAwake && entry.seconds) {
        return durationArgText(texts, "historyTab.keepAwakeFor", *entry.seconds);
    }
    return historyActionLabel(texts, entry.action);
}

QString historyEntrySummary(const HistoryDateFormat& dates, const PowerHistoryEntry& entry,
                            const std::optional<QString>& deviceLabel) {
    const QString direction = arrow(entry.direction);
    // Parts are collected first and joined at the end, so a missing label or arrow leaves no stray
    // separator: a local entry without a label is just its time.
    QStringList summary;
    if (deviceLabel) {
        summary << *deviceLabel;
    }
    if (!direction.isEmpty()) {
        summary << direction;
    }
    // The date and time wrap as one (Arabic would otherwise leave its day period alone on the
    // next line), and a line never starts with a separator's bullet.
    const bool rightToLeft = QLocale(dates.languageTag()).textDirection() == Qt::RightToLeft;
    // Only the time is made unbreakable; a long device label keeps its ordinary spaces and can
    // still wrap.
    summary << unbroken(dates.shortText(entry.timestamp), rightToLeft);
    return summary.join(kSummarySeparator);
}

// The key is put together from the action's name, so a new action needs an entry of that name
// among the translations. The result and direction labels below work the same way.
QString historyActionLabel(const Translations& texts, PowerAction action) {
    return texts.text(QStringLiteral("powerTab.actions.") + powerActionName(action));
}

QString historyResultLabel(const Translations& texts, PowerHistoryResult result) {
    return texts.text(QStringLiteral("historyTab.results.") + powerHistoryResultName(result));
}

QString historyDirectionLabel(const Translations& texts, PowerHistoryDirection direction) {
    return texts.text(QStringLiteral("historyTab.directions.") + powerHistoryDirectionName(direction));
}

// Meant for performed entries; the reason is read only for a keep-awake that stopped, where it
// tells what ended it.
QString historyDoneText(const Translations& texts, const PowerHistoryEntry& entry) {
    switch (entry.action) {
    case PowerAction::keepAwake:
        return text(texts, "historyTab.summaries.keepAwakeStarted");
    case PowerAction::keepAwakeStop:
        // An absent reason compares unequal to each word here, so an entry without one falls
        // through to the plain "stopped" text, as does one with an unfamiliar word.
        if (entry.reason == QStringLiteral("keep-awake-elapsed")) {
            return entry.seconds ? durationArgText(texts, "historyTab.summaries.stoppedAutomaticallyAfter",
                                                   *entry.seconds)
                                 : text(texts, "historyTab.summaries.stoppedAutomatically");
        }
        if (entry.reason == QStringLiteral("app-exit")) {
            return text(texts, "historyTab.summaries.stoppedOnAppExit");
        }
        if (entry.reason == QStringLiteral("power-action")) {
            return text(texts, "historyTab.summaries.stoppedBeforePowerAction");
        }
        return text(texts, "historyTab.summaries.keepAwakeStopped");
    default:
        // wake, sleep, lock, displayOn, displayOff, restart, shutdown, logout: one key each.
        return texts.text(QStringLiteral("historyTab.summaries.") + powerActionName(entry.action));
    }
}

// The word wins over the status code, and the code over the bare result. An empty word counts as
// none.
std::optional<QString> historyReasonText(const Translations& texts, const PowerHistoryEntry& entry) {
    if (entry.reason && !entry.reason->isEmpty()) {
        for (const ReasonRow& row : kReasons) {
            if (*entry.reason == QLatin1String(row.word)) {
                return text(texts, row.key);
            }
        }
        // Returns before the status code is looked at: an unlisted word with code 429 shows the
        // word, not the text for too many requests.
        return *entry.reason;
    }
    if (entry.statusCode) {
        for (const ReasonRow& row : kReasons) {
            // Without the zero test, a status code of 0 would match the first word-only row and
            // read as "malformed".
            if (row.statusCode != 0 && row.statusCode == *entry.statusCode) {
                return text(texts, row.key);
            }
        }
    }
    // A failed entry always gets some reason, while an ignored one with no known word or code gets
    // none and leaves the choice to the caller.
    if (entry.result == PowerHistoryResult::failed) {
        return text(texts, "historyTab.reasons.requestFailed");
    }
    return std::nullopt;
}

QString historyResultText(const Translations& texts, const PowerHistoryEntry& entry) {
    // A performed entry returns here, so its status code, if it has one, is not shown.
    if (entry.result == PowerHistoryResult::performed) {
        return historyDoneText(texts, entry);
    }
    // The code is added whether or not it chose the text: a failed entry with code 404 and no word
    // matches no row, so it reads as the general failure text followed by " (#404)".
    QString status = historyReasonText(texts, entry).value_or(historyResultLabel(texts, entry.result));
    if (entry.statusCode) {
        // In the digits of the dates and durations beside it (Arabic-Indic in Arabic).
        status += QStringLiteral(" (#") + withLanguageDigits(texts, QString::number(*entry.statusCode)) +
                  QLatin1Char(')');
    }
    return status;
}

// There is no default branch, so compilers that check switches over enums can point out an action
// added without an icon. A value outside the enum gets the empty icon.
HistoryIcon historyActionIcon(PowerAction action) {
    switch (action) {
    case PowerAction::wake:
        return mi(0xF4BC);
    case PowerAction::sleep:
        return mi(0xEECB);
    case PowerAction::lock:
        return mdi(0xF0341);
    case PowerAction::displayOn:
        return mdi(0xF0379);
    case PowerAction::displayOff:
        return mdi(0xF0D90);
    case PowerAction::restart:
        return mdi(0xF0709);
    case PowerAction::shutdown:
        return mi(0xE4E3);
    case PowerAction::logout:
        return mi(0xE3B3);
    case PowerAction::keepAwake:
        return mdi(0xF06CA);
    case PowerAction::keepAwakeStop:
        return mdi(0xF0FAB);
    }
    return {};
}

HistoryEntryView describeHistoryEntry(const Translations& texts, const HistoryDateFormat& dates,
                                      const PowerHistoryEntry& entry,
                                      const std::optional<QString>& deviceLabel) {
    HistoryEntryView view;
    view.title = historyEntryTitle(texts, entry);
    view.action = entry.action;
    view.result = entry.result;
    view.deviceType = entry.deviceType;
    view.summary = historyEntrySummary(dates, entry, deviceLabel);

    if (deviceLabel) {
        QString device = *deviceLabel;
        // For an incoming entry this gives the label, then " • ↓ (", the direction's label and
        // ")". A local entry shows the label alone, as it has no arrow.
        if (entry.direction != PowerHistoryDirection::local) {
            device += kSeparator + arrow(entry.direction) + QStringLiteral(" (") +
                      historyDirectionLabel(texts, entry.direction) + QLatin1Char(')');
        }
        // With a known type the icon stays empty and the view picks it from view.deviceType, set
        // above.
        view.details.push_back(
            {HistoryDetailKind::device, device, entry.deviceType ? HistoryIcon{} : mi(0xE1CB)});
    }
    // Unlike the summary's time, this one is not passed through unbroken(), so it may wrap at its
    // spaces.
    view.details.push_back({HistoryDetailKind::time, dates.longText(entry.timestamp), mdi(0xF00F6)});
    const bool performed = entry.result == PowerHistoryResult::performed;
    // The action's icon appears only when the action took place; ignored and failed entries share
    // one icon whatever the action was.
    view.details.push_back({HistoryDetailKind::status, historyResultText(texts, entry),
                            performed ? historyActionIcon(entry.action) : mi(0xF02A0)});
    return view;
}

} // namespace tavrimex
