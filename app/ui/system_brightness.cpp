#include "ui/system_brightness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace tavrimex {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

bool paletteIsDark() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// The portal wraps the value in one or two variants depending on the method version.
QVariant unwrap(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

SystemBrightness::SystemBrightness(bool followPlatform, QObject* parent)
    : QObject(parent), m_follow(followPlatform) {
    if (!m_follow) {
        return;
    }
    if (qApp) {
        qApp->installEventFilter(this);
    }
    m_dark = paletteIsDark();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
        readPortal();
    }
}

SystemBrightness::~SystemBrightness() {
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
        recompute();
    }
    return QObject::eventFilter(watched, event);
}

void SystemBrightness::readPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            applyPortalValue(unwrap(reply.arguments().constFirst()).toUInt());
        }
    });
}

void SystemBrightness::onPortalSettingChanged(const QString& group, const QString& key,
                                              const QDBusVariant& value) {
    if (group == kAppearance && key == kColorScheme) {
        applyPortalValue(unwrap(value.variant()).toUInt());
    }
}

void SystemBrightness::applyPortalValue(uint value) {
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
