/*
 * Asks the desktop portal over the session bus for the accent colour and unpacks the reply into
 * 0xAARRGGBB. A missing bus, an error reply, an unexpected value type and an out-of-range colour
 * all end in an empty result, so callers need no error handling.
 */
#include "platform/accent_color.h"

#include "core/logging.h"

#include <QCoroDBusPendingCall>
#include <QCoroDBusPendingReply>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace tavrimex {

namespace {

std::optional<quint32> colorFromVariant(QVariant value) {
    // The portal wraps the value in one or two variants depending on the method version.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    // A structure without a registered Qt type arrives as a raw QDBusArgument; any other type here
    // is not a colour.
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::StructureType) {
        return std::nullopt;
    }
    // The start value -1 lies outside 0..1, so a component left unset makes accentFromRgbDoubles
    // return none.
    double r = -1;
    double g = -1;
    double b = -1;
    arg.beginStructure();
    arg >> r >> g >> b;
    arg.endStructure();
    return accentFromRgbDoubles(r, g, b);
}

} // namespace

QCoro::Task<std::optional<quint32>> readSystemAccentColor() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        co_return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("ReadOne"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color");
    // The timeout is in milliseconds, so an unresponsive portal delays the result by about a
    // second at most.
    QDBusPendingReply<QDBusVariant> reply = bus.asyncCall(call, 1000);
    co_await reply;
    if (reply.isError()) {
        // Logged at debug level only, since a desktop without this setting is an ordinary case.
        qCDebug(lcInit).noquote() << "No accent colour from the desktop portal:" << reply.error().message();
        co_return std::nullopt;
    }
    co_return colorFromVariant(QVariant::fromValue(reply.value()));
}

} // namespace tavrimex
