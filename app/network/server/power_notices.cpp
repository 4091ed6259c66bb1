#include "network/server/power_notices.h"

#include "i18n/key_index.h"

namespace tavrimex {

namespace {

// "invalid-state" -> "invalidState", the catalogue's spelling of a reason code.
QString camelCase(const QString& code) {
    QString out;
    bool upper = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('-')) {
            upper = true;
            continue;
        }
        out += upper ? c.toUpper() : c;
        upper = false;
    }
    return out;
}

} // namespace

UiText commandReceivedNotice(PowerAction action, const QString& device) {
    return UiText{QStringLiteral("powerActions.received.") + powerActionName(action),
                  {{QStringLiteral("device"), device}}};
}

UiText commandFailedNotice(PowerAction action, const QString& device, const UiText& error) {
    return UiText{QStringLiteral("notifications.failed.") + powerActionName(action),
                  {{QStringLiteral("device"), device}, {QStringLiteral("error"), error.nested()}}};
}

UiText reasonNotice(const QString& code) {
    const QString key = QStringLiteral("historyTab.reasons.") + camelCase(code);
    if (!findKey(key)) {
        return UiText::plain(code);
    }
    return UiText{key, {}};
}

} // namespace tavrimex
