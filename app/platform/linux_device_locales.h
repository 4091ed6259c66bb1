#pragma once

#include "i18n/device_locales.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

// The Linux device languages (see createPlatformDeviceLocales). The session's environment is
// read once, at start, and never changes; the one report of a change that Linux gives is
// systemd-localed's PropertiesChanged for "Locale". It is followed only while the session's
// own locale variables ask for the same languages as the system's did at start: a session
// with a language of its own (a per-user choice) keeps it, as every other program of the
// session does until the next log-in.
class LinuxDeviceLocales final : public QObject, public DeviceLocaleSource {
    Q_OBJECT
public:
    // `startup`: the languages at start and the locale-change event (systemDeviceLocales() in
    // the app); `session`: the session's locale variables (sessionLocaleVariables()).
    LinuxDeviceLocales(QDBusConnection systemBus, QStringList session,
                       std::unique_ptr<DeviceLocaleSource> startup);
    ~LinuxDeviceLocales() override;

    QStringList preferredLocaleTags() const override;
    void watchChanges(std::function<void()> changed) override;

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void readSystemLocale(bool atStart);
    void takeSystemLocale(const QStringList& assignments);

    QDBusConnection m_bus;
    QStringList m_session;
    std::unique_ptr<DeviceLocaleSource> m_startup;
    std::function<void()> m_changed;
    // Unknown until localed answered at start; an unknown start counts as following it.
    std::optional<bool> m_sessionFollowsSystem;
    std::optional<QStringList> m_reported;
};

} // namespace tavrimex
