/*
 * Keeps one dark-or-light answer current from two sources, the desktop portal's colour scheme over
 * D-Bus and the application palette. The reply to the first read and later change signals both end
 * in applyPortalValue, which stores the scheme and calls recompute. There an explicit scheme wins
 * and the palette decides otherwise, and setPrefersDark emits only when the answer differs. follow
 * subscribes before it reads, so a change between the two steps is still heard.
 */
#include "ui/system_brightness.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <utility>

namespace tavrimex {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

bool paletteIsDark() {
    const QPalette palette = QGuiApplication::palette();
    // A background darker than its text means a dark theme: window lightness 30 against text 240
    // gives true. Equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// The portal wraps the value in one or two variants depending on the method version.
QVariant unwrap(QVariant value) {
    // Peels until something other than a QDBusVariant is left, so a value that is not wrapped
    // comes back as it is.
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

SystemBrightness::SystemBrightness(bool followPlatform, QObject* parent) : QObject(parent) {
    if (followPlatform) {
        follow(QDBusConnection::sessionBus());
    }
}

SystemBrightness::SystemBrightness(QDBusConnection bus, QObject* parent) : QObject(parent) {
    follow(std::move(bus));
}

void SystemBrightness::follow(QDBusConnection bus) {
    m_follow = true;
    if (qApp) {
        qApp->installEventFilter(this);
    }
    // Set directly, without a signal: follow runs inside the constructors, before anyone can have
    // connected to changed(). It also gives an answer while the portal has not replied.
    m_dark = paletteIsDark();
    if (!bus.isConnected()) {
        qCDebug(lcWindowWatcher)
            << "No session bus: the system brightness follows the application palette only";
        return;
    }
    // The slot's signature names QDBusVariant: a connect finds its argument types by name,
    // and that name is only known once the type is registered. Unregistered, the connect
    // fails without a word and no change is ever heard.
    qRegisterMetaType<QDBusVariant>();
    const bool connected =
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    if (!connected) {
        qCWarning(lcWindowWatcher).noquote()
            << QStringLiteral("Cannot follow the desktop portal's colour scheme (%1); the "
                              "brightness read now stays until the next start")
                   .arg(bus.lastError().message());
    }
    // Read even when the subscription failed, so that the portal's value at start is still used.
    readPortal(bus);
}

SystemBrightness::~SystemBrightness() {
    // Only an object that follows the platform installed a filter, and the application object may
    // already be gone at this point.
    if (m_follow && qApp) {
        qApp->removeEventFilter(this);
    }
}

void SystemBrightness::setPrefersDark(bool dark) {
    if (m_dark == dark) {
        return;
    }
    m_dark = dark;
    emit changed();
}

bool SystemBrightness::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // With a portal scheme of 1 or 2 this yields the same answer again and nothing is emitted;
        // the palette only matters at 0.
        recompute();
    }
    return QObject::eventFilter(watched, event);
}

void SystemBrightness::readPortal(QDBusConnection bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    // The call is asynchronous, so start-up does not wait for the portal. The watcher is a child
    // of this object and the connection names it as context, so the lambda cannot run after
    // destruction.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply or one without arguments changes nothing, and the palette's answer
        // stands.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            applyPortalValue(unwrap(reply.arguments().constFirst()).toUInt());
        }
    });
}

void SystemBrightness::onPortalSettingChanged(const QString& group, const QString& key,
                                              const QDBusVariant& value) {
    // The signal reports other settings too; only the colour scheme of the appearance group
    // counts.
    if (group == kAppearance && key == kColorScheme) {
        applyPortalValue(unwrap(value.variant()).toUInt());
    }
}

void SystemBrightness::applyPortalValue(uint value) {
    // Values outside the known range become "no preference": 3 is stored as 0, and recompute then
    // asks the palette.
    m_portalScheme = value <= 2 ? value : 0;
    recompute();
}

void SystemBrightness::recompute() {
    if (m_portalScheme == 1) {
        setPrefersDark(true);
    } else if (m_portalScheme == 2) {
        setPrefersDark(false);
    } else {
        setPrefersDark(paletteIsDark());
    }
}

} // namespace tavrimex
