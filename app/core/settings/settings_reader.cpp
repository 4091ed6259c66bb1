/*
 * Rebuilds the settings record from the store and replaces absent or unusable values one at a
 * time, so a bad value costs only its own setting. loadSettings starts from a default
 * SettingsState, whose field initialisers serve as the fallbacks. The port and token readers are
 * shared with callers that need just that one value. Nothing is written back, so a rejected value
 * stays in the store.
 */
#include "core/settings/settings_reader.h"

#include "core/persistence/persistence_service.h"
#include "core/settings/settings_keys.h"

#include <limits>

namespace tavrimex {

using namespace settings_keys;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

bool boolOr(const SettingsStore& store, const char* name, bool fallback) {
    return store.getBool(key(name)).value_or(fallback);
}

// The range is tested before the cast narrows the number: 5000000000 gives the fallback, where a
// bare cast would yield 705032704.
int intOr(const SettingsStore& store, const char* name, int fallback) {
    const auto value = store.getInt(key(name));
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return int(*value);
}

} // namespace

// Takes the optional as getInt returns it, so an absent key and a bad number end alike. The 64-bit
// parameter matters: 4294967297 is refused here but would arrive as port 1 if narrowed first.
std::optional<int> validPort(std::optional<std::int64_t> port) {
    if (!port || *port < 1 || *port > 65535) {
        return std::nullopt;
    }
    return int(*port);
}

int readPort(const SettingsStore& store) {
    return validPort(store.getInt(key(kPort))).value_or(kDefaultPort);
}

int readPort(const PersistenceService& persistence) {
    return readPort(persistence.store());
}

QString readShowToken(const SettingsStore& store) {
    const auto token = store.getString(key(kShowToken));
    return token && !token->isEmpty() ? *token : QString::fromLatin1(kDefaultShowToken);
}

QString readShowToken(const PersistenceService& persistence) {
    return readShowToken(persistence.store());
}

AppThemeMode readThemeMode(const PersistenceService& persistence) {
    return appThemeModeFromName(persistence.store().getString(key(kThemeMode)).value_or(QString()));
}

SettingsState loadSettings(const SettingsStore& store) {
    SettingsState s;
    s.deviceName = store.getString(key(kAlias)).value_or(s.deviceName);
    s.port = readPort(store);
    s.multicastScan = boolOr(store, kMulticastScan, s.multicastScan);
    s.mdnsScan = boolOr(store, kMdnsScan, s.mdnsScan);
    s.multicastGroup = store.getString(key(kMulticastGroup)).value_or(s.multicastGroup);
    // No default number stands in here: an absent or invalid multicast port stays none.
    s.multicastPort = validPort(store.getInt(key(kMulticastPort)));
    s.fullNetScan = boolOr(store, kFullNetScan, s.fullNetScan);
    s.scanIpRange = store.getString(key(kScanIpRange));
    s.themeMode = appThemeModeFromName(store.getString(key(kThemeMode)).value_or(QString()));
    // A number beyond 32 bits is skipped because the cast would drop its high bits: 0x100000000
    // would become 0, a fully transparent black.
    if (const auto color = store.getInt(key(kPrimaryColor)); color && *color >= 0 && *color <= 0xFFFFFFFFLL) {
        s.primaryColor = ArgbColor{std::uint32_t(*color)};
    }
    // A stored tag that is not in knownLocaleTags leaves the locale at none, which follows the
    // device language.
    if (const auto tag = store.getString(key(kLocale)); tag && isKnownLocaleTag(*tag)) {
        s.locale = *tag;
    }
    s.autostart = boolOr(store, kAutostart, s.autostart);
    s.closeToTray = boolOr(store, kCloseToTray, s.closeToTray);
    s.historyDepth = intOr(store, kHistoryDepth, s.historyDepth);
    s.saveHistory = boolOr(store, kSaveHistory, s.saveHistory);
    s.blockUnpaired = boolOr(store, kBlockUnpaired, s.blockUnpaired);
    s.hideUnpaired = boolOr(store, kHideUnpaired, s.hideUnpaired);
    s.confirmPowerActions = boolOr(store, kConfirmPowerActions, s.confirmPowerActions);
    s.allowWakeOnLan = boolOr(store, kAllowWakeOnLan, s.allowWakeOnLan);
    s.hideDeviceTypes = intOr(store, kHideDeviceTypes, s.hideDeviceTypes);
    s.showToken = readShowToken(store);
    return s;
}

} // namespace tavrimex
