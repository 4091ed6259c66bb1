#include "network/server/power_notices.h"

#include "i18n/key_index.h"

#include <QHash>

namespace tavrimex {

namespace {

// The history's reason texts by code word. The words are the protocol's and do not all spell
// their key ("rate-limit" is tooManyRequests), so the table names each one.
QString reasonKey(const QString& code) {
    static const QHash<QString, QString> kKeys{
        {QStringLiteral("malformed"), QStringLiteral("malformed")},
        {QStringLiteral("action-mismatch"), QStringLiteral("actionMismatch")},
        {QStringLiteral("unpaired"), QStringLiteral("notPaired")},
        {QStringLiteral("no-permission"), QStringLiteral("noPermission")},
        {QStringLiteral("invalid-display-state"), QStringLiteral("invalidDisplayState")},
        {QStringLiteral("invalid-state"), QStringLiteral("invalidState")},
        {QStringLiteral("invalid-duration"), QStringLiteral("invalidDuration")},
        {QStringLiteral("rate-limit"), QStringLiteral("tooManyRequests")},
        {QStringLiteral("unsupported"), QStringLiteral("unsupported")},
        {QStringLiteral("bad-request"), QStringLiteral("invalidRequest")},
        {QStringLiteral("server-error"), QStringLiteral("serverError")},
        {QStringLiteral("network-error"), QStringLiteral("unreachable")},
        {QStringLiteral("request-failed"), QStringLiteral("requestFailed")},
    };
    const auto it = kKeys.constFind(code);
    return it == kKeys.constEnd() ? QString() : QStringLiteral("historyTab.reasons.") + *it;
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
    const QString key = reasonKey(code);
    if (key.isEmpty() || !findKey(key)) {
        return UiText::plain(code);
    }
    return UiText{key, {}};
}

} // namespace tavrimex
