/*
 * Gives the settings reader and the settings notifier one shared set of key names, so a value is
 * read back under the name it was written with. Changing a literal makes a value stored under the
 * old name read as absent, and that setting returns to its default.
 */
#pragma once

// Store keys of the user settings.
namespace tavrimex::settings_keys {

inline constexpr const char* kAlias = "alias";
inline constexpr const char* kPort = "port";
inline constexpr const char* kMulticastScan = "multicast_scan";
inline constexpr const char* kMdnsScan = "mdns_scan";
inline constexpr const char* kMulticastGroup = "multicast_group";
// Removed from the store when no multicast port is set, so a missing key means none here.
inline constexpr const char* kMulticastPort = "multicast_port";
inline constexpr const char* kFullNetScan = "full_net_scan";
inline constexpr const char* kScanIpRange = "scan_ip_range";
inline constexpr const char* kThemeMode = "theme_mode";
inline constexpr const char* kPrimaryColor = "primary_color";
inline constexpr const char* kLocale = "locale";
inline constexpr const char* kAutostart = "autostart";
inline constexpr const char* kCloseToTray = "close_to_tray";
inline constexpr const char* kHistoryDepth = "history_depth";
inline constexpr const char* kSaveHistory = "save_history";
inline constexpr const char* kBlockUnpaired = "block_unpaired";
inline constexpr const char* kHideUnpaired = "hide_unpaired";
inline constexpr const char* kConfirmPowerActions = "confirm_power_actions";
inline constexpr const char* kAllowWakeOnLan = "allow_wake_on_lan";
// Holds the hidden types as one integer bit mask.
inline constexpr const char* kHideDeviceTypes = "hide_device_types";
inline constexpr const char* kShowToken = "show_token";

} // namespace tavrimex::settings_keys
