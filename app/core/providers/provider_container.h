#pragma once

#include "core/persistence/persistence_service.h"
#include "core/providers/ui_text.h"
#include "core/records/device_info.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrimex {

class FavoritesNotifier;
class HomeTabNotifier;
class LocaleSwitcher;
class NetworkLogNotifier;
class PowerHistoryNotifier;
class SecurityContextNotifier;
class SettingsNotifier;
class UiNoticeNotifier;

// A provider read before the start-up filled in its value.
class ProviderError : public std::runtime_error {
public:
    explicit ProviderError(const std::string& message) : std::runtime_error(message) {}
};

// The values the start-up fills in when it builds the container. Those left unset fail on
// first read, except the arguments, which default to the empty list.
struct StartupValues {
    std::optional<PersistenceService> persistence;
    std::optional<DeviceInfo> deviceRawInfo;
    // This build's own device type, which the derived device information carries even when the
    // raw value could not be read; the raw value's type when unset (tests).
    std::optional<DeviceType> buildDeviceType;
    QStringList arguments;
    // The system accent colour schemes as the user interface defines them; a set but null
    // QVariant means the system offers none.
    std::optional<QVariant> dynamicColors;
    // Switches the translations for setLocale; may stay null.
    std::shared_ptr<LocaleSwitcher> localeSwitcher;
    // Injected clocks for tests; the wall clock when unset.
    std::function<QDateTime()> clock;
};

// Owns every long-lived holder of the app. Holders are created on first read and live as
// long as the container; the container lives as long as the process. Used only from the
// app's event loop.
class ProviderContainer {
public:
    explicit ProviderContainer(StartupValues values = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // Start-up values. Each throws ProviderError ("persistenceProvider not initialized",
    // "deviceRawInfoProvider not initialized", "not initialized") when it was not filled in.
    const PersistenceService& persistence() const;
    const DeviceInfo& deviceRawInfo() const;
    const QStringList& arguments() const { return m_values.arguments; }
    const QVariant& dynamicColors() const;

    // Derived from the raw device information: this build's type, the raw model.
    DeviceInfo deviceInfo() const;

    // Holders (created on first read). Those that read the store fail like persistence()
    // without it.
    SettingsNotifier& settings();
    SecurityContextNotifier& securityContext();
    FavoritesNotifier& favorites();
    PowerHistoryNotifier& history();
    NetworkLogNotifier& networkLog();
    UiNoticeNotifier& uiNotices();
    HomeTabNotifier& homeTab();

    // Shorthands for the notice holder, used by background code.
    void postInfoNotice(UiText text);
    void postErrorNotice(UiText text);

    // The holders built on the networking library (server, clients, keep-awake, the
    // nearby-device registry, network state, multicast, mDNS, discovery) live beside this
    // container in NetworkServices, which core cannot depend on.

private:
    std::function<QDateTime()> clock() const;

    StartupValues m_values;
    std::unique_ptr<SettingsNotifier> m_settings;
    std::unique_ptr<SecurityContextNotifier> m_securityContext;
    std::unique_ptr<FavoritesNotifier> m_favorites;
    std::unique_ptr<PowerHistoryNotifier> m_history;
    std::unique_ptr<NetworkLogNotifier> m_networkLog;
    std::unique_ptr<UiNoticeNotifier> m_uiNotices;
    std::unique_ptr<HomeTabNotifier> m_homeTab;
};

} // namespace tavrimex
