/*
 * Follows the system's language over D-Bus. watchChanges() subscribes to localed's property
 * changes and then reads the present locale once, to decide whether the session follows the
 * system. A later change reaches takeSystemLocale() directly from the signal, or through a second
 * read when the signal carries no value. The new tags are stored for preferredLocaleTags() before
 * the callback runs; until then the startup source answers.
 */
#include "platform/platform_device_locales.h"

#include "core/logging.h"
#include "platform/linux_device_locales.h"
#include "platform/locale_variables.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <utility>

namespace tavrimex {

namespace {

const QString kLocaledService = QStringLiteral("org.freedesktop.locale1");
const QString kLocaledPath = QStringLiteral("/org/freedesktop/locale1");
const QString kLocaledInterface = QStringLiteral("org.freedesktop.locale1");
// Both the Get call and the PropertiesChanged signal belong to this standard interface; localed's
// own interface name travels as an argument.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kLocale = QStringLiteral("Locale");

} // namespace

LinuxDeviceLocales::LinuxDeviceLocales(QDBusConnection systemBus, QStringList session,
                                       std::unique_ptr<DeviceLocaleSource> startup)
    : m_bus(std::move(systemBus)), m_session(std::move(session)), m_startup(std::move(startup)) {}

LinuxDeviceLocales::~LinuxDeviceLocales() = default;

QStringList LinuxDeviceLocales::preferredLocaleTags() const {
    // The optional is tested, not the list: a change to LANG=C.UTF-8 stores an empty list, which
    // is a valid answer and must not bring the startup languages back.
    if (m_reported) {
        return *m_reported;
    }
    return m_startup ? m_startup->preferredLocaleTags() : QStringList();
}

void LinuxDeviceLocales::watchChanges(std::function<void()> changed) {
    m_changed = std::move(changed);
    if (m_startup) {
        // The callback is copied here, because takeSystemLocale() needs it as well.
        m_startup->watchChanges(m_changed);
    }
    if (!m_bus.isConnected()) {
        qCDebug(lcInit) << "No system bus: a change of the system language is seen at the next start";
        return;
    }
    // A connect that fails says so only through its result.
    if (!m_bus.connect(kLocaledService, kLocaledPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                       SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)))) {
        qCWarning(lcInit).noquote()
            << QStringLiteral("Cannot follow the system language (%1)").arg(m_bus.lastError().message());
        return;
    }
    // Subscribing comes before reading, so a change announced while the answer is under way still
    // arrives.
    readSystemLocale(true);
}

void LinuxDeviceLocales::readSystemLocale(bool atStart) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(kLocaledService, kLocaledPath, kProperties, QStringLiteral("Get"));
    get << kLocaledInterface << kLocale;
    // The call does not block. The watcher is a child of this object, which is also the
    // connection's context, so no reply is handled after destruction.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, atStart](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // A failed read changes nothing. At start it leaves m_sessionFollowsSystem unset.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCDebug(lcInit).noquote() << "No system locale from localed:" << reply.errorMessage();
            return;
        }
        const QStringList assignments =
            reply.arguments().constFirst().value<QDBusVariant>().variant().toStringList();
        if (atStart) {
            // The first comparison stands for the life of the object. It compares tags, not raw
            // text: LANG=de_DE.UTF-8 in the session matches LC_MESSAGES=de_DE on the system, since
            // both give "de-DE".
            if (!m_sessionFollowsSystem) {
                m_sessionFollowsSystem = messageLanguagesFromLocaleVariables(m_session) ==
                                         messageLanguagesFromLocaleVariables(assignments);
            }
        } else {
            takeSystemLocale(assignments);
        }
    });
}

void LinuxDeviceLocales::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                             const QStringList& invalidated) {
    // The signal's first argument names the interface whose properties changed, and one object
    // path can carry several.
    if (interface != kLocaledInterface) {
        return;
    }
    const auto value = changed.constFind(kLocale);
    if (value != changed.constEnd()) {
        takeSystemLocale(value->toStringList());
    } else if (invalidated.contains(kLocale)) {
        // An invalidated property is named without its value, so it has to be fetched; the reply
        // is then handled as a change.
        readSystemLocale(false);
    }
}

void LinuxDeviceLocales::takeSystemLocale(const QStringList& assignments) {
    if (!m_sessionFollowsSystem.value_or(true)) {
        qCInfo(lcInit) << "The system language changed; this session keeps a language of its own";
        return;
    }
    const QStringList tags = messageLanguagesFromLocaleVariables(assignments);
    qCInfo(lcInit).noquote() << "The system language changed to"
                             << logSafe(tags.isEmpty() ? QStringLiteral("C") : tags.join(QLatin1Char(':')));
    // This must precede the callback, which may ask preferredLocaleTags() at once.
    m_reported = tags;
    if (m_changed) {
        m_changed();
    }
}

std::unique_ptr<DeviceLocaleSource> createPlatformDeviceLocales() {
    return std::make_unique<LinuxDeviceLocales>(QDBusConnection::systemBus(), sessionLocaleVariables(),
                                                systemDeviceLocales());
}

} // namespace tavrimex
