#pragma once

#include "core/records/device_type.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrimex {

enum class AppThemeMode { system, light, dark };

QString appThemeModeName(AppThemeMode mode);
// Exact comparison; any other text reads as system.
AppThemeMode appThemeModeFromName(const QString& name);

// A colour as one 32-bit ARGB integer (alpha in bits 24..31), the form the store keeps.
struct ArgbColor {
    std::uint32_t value = 0;

    int alpha() const { return int((value >> 24) & 0xFF); }
    int red() const { return int((value >> 16) & 0xFF); }
    int green() const { return int((value >> 8) & 0xFF); }
    int blue() const { return int(value & 0xFF); }

    bool operator==(const ArgbColor&) const = default;
};

// The colour a fresh store starts with: an opaque deep orange.
inline constexpr std::uint32_t kDefaultPrimaryColor = 0xFFE64A19;

inline constexpr int kDefaultPort = 41285;
inline constexpr int kDefaultHistoryDepth = 200;
// The token a local caller presents to bring this installation's window forward; the
// application's own token unless the user replaced it.
inline constexpr auto kDefaultShowToken = "com.kestro.tavrimex.app";

// The user settings, each stored under its own key. `locale` holds a language tag
// ("en", "zh-Hans"); none follows the device language.
struct SettingsState {
    QString deviceName = QStringLiteral("My Device");
    int port = kDefaultPort;
    bool multicastScan = true;
    bool mdnsScan = true;
    QString multicastGroup = QStringLiteral("224.0.0.192");
    std::optional<int> multicastPort;
    bool fullNetScan = true;
    std::optional<QString> scanIpRange;
    AppThemeMode themeMode = AppThemeMode::system;
    std::optional<ArgbColor> primaryColor;
    std::optional<QString> locale;
    bool autostart = true; // true on the desktop platforms, which are the only ones built
    bool closeToTray = true;
    int historyDepth = kDefaultHistoryDepth;
    bool saveHistory = true;
    bool blockUnpaired = false;
    bool hideUnpaired = false;
    bool confirmPowerActions = true;
    bool allowWakeOnLan = true;
    int hideDeviceTypes = 0;
    QString showToken = QString::fromLatin1(kDefaultShowToken);

    bool operator==(const SettingsState&) const = default;
};

// "SettingsState(deviceName: ..., port: ..., ...)", every field in order; shown on the
// network log page's diagnostics.
QString settingsStateToString(const SettingsState& state);

// The bit set of hideDeviceTypes: the OR of each listed type's bit.
int hiddenDeviceTypesMask(const QList<DeviceType>& types);

// The 22 language tags the app has catalogues for, in their order.
const QStringList& knownLocaleTags();
bool isKnownLocaleTag(const QString& tag);

} // namespace tavrimex
