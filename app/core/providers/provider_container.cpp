/*
 * Hands out the values supplied at startup and builds the app's notifiers from them, each on its
 * first request; later requests return the same object. A notifier's getter calls the getters of
 * what it depends on, so asking for one can construct others or throw ProviderError when a needed
 * startup value is absent. The null checks take no lock, so calls must not overlap across threads.
 */
#include "core/providers/provider_container.h"

#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/security_context_notifier.h"
#include "core/network_log/network_log_notifier.h"
#include "core/providers/home_tab_notifier.h"
#include "core/providers/ui_notice_notifier.h"
#include "core/settings/settings_notifier.h"

namespace tavrimex {

ProviderContainer::ProviderContainer(StartupValues values) : m_values(std::move(values)) {}

// Defined where the notifier headers are included, since deleting through unique_ptr needs
// complete types.
ProviderContainer::~ProviderContainer() = default;

const PersistenceService& ProviderContainer::persistence() const {
    if (!m_values.persistence) {
        throw ProviderError("persistenceProvider not initialized");
    }
    return *m_values.persistence;
}

const DeviceInfo& ProviderContainer::deviceRawInfo() const {
    if (!m_values.deviceRawInfo) {
        throw ProviderError("deviceRawInfoProvider not initialized");
    }
    return *m_values.deviceRawInfo;
}

const QVariant& ProviderContainer::dynamicColors() const {
    // Tests only whether a value was supplied; an invalid QVariant that was supplied is returned,
    // not rejected.
    if (!m_values.dynamicColors) {
        throw ProviderError("not initialized");
    }
    return *m_values.dynamicColors;
}

DeviceInfo ProviderContainer::deviceInfo() const {
    const DeviceInfo& raw = deviceRawInfo();
    // A build device type, when set, wins over the raw one; the result is derived anew on each
    // call.
    return deriveDeviceInfo(raw, m_values.buildDeviceType.value_or(raw.deviceType));
}

std::function<QDateTime()> ProviderContainer::clock() const {
    if (m_values.clock) {
        return m_values.clock;
    }
    // Unlike the getters above, a missing clock is no error: local system time stands in.
    return [] { return QDateTime::currentDateTime(); };
}

SettingsNotifier& ProviderContainer::settings() {
    if (!m_settings) {
        m_settings = std::make_unique<SettingsNotifier>(persistence(), m_values.localeSwitcher);
    }
    return *m_settings;
}

SecurityContextNotifier& ProviderContainer::securityContext() {
    if (!m_securityContext) {
        m_securityContext = std::make_unique<SecurityContextNotifier>(persistence());
    }
    return *m_securityContext;
}

FavoritesNotifier& ProviderContainer::favorites() {
    if (!m_favorites) {
        m_favorites = std::make_unique<FavoritesNotifier>(persistence());
    }
    return *m_favorites;
}

PowerHistoryNotifier& ProviderContainer::history() {
    if (!m_history) {
        // Settings are built first because the callback keeps a reference to them, so they must
        // outlive its last call. It reads the state when called, so history sees later changes to
        // the settings.
        SettingsNotifier& settingsNotifier = settings();
        m_history = std::make_unique<PowerHistoryNotifier>(
            persistence(), [&settingsNotifier] { return settingsNotifier.state(); }, clock());
    }
    return *m_history;
}

NetworkLogNotifier& ProviderContainer::networkLog() {
    if (!m_networkLog) {
        m_networkLog = std::make_unique<NetworkLogNotifier>(clock());
    }
    return *m_networkLog;
}

UiNoticeNotifier& ProviderContainer::uiNotices() {
    if (!m_uiNotices) {
        m_uiNotices = std::make_unique<UiNoticeNotifier>();
    }
    return *m_uiNotices;
}

HomeTabNotifier& ProviderContainer::homeTab() {
    if (!m_homeTab) {
        m_homeTab = std::make_unique<HomeTabNotifier>();
    }
    return *m_homeTab;
}

void ProviderContainer::postInfoNotice(UiText text) {
    // The first notice posted also creates its notifier.
    uiNotices().postInfoNotice(std::move(text));
}

void ProviderContainer::postErrorNotice(UiText text) {
    uiNotices().postErrorNotice(std::move(text));
}

} // namespace tavrimex
