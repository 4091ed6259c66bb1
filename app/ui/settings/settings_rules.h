#pragma once

#include "core/history/power_history_notifier.h" // kMinHistoryDepth, kMaxHistoryDepth
#include "core/settings/settings_state.h"
#include "platform/wake_on_lan_status.h"
#include "ui/icons/icon_names.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace tavrimex {

// The maker's pages behind the two link rows.
inline constexpr const char* kFeedbackUrl = "https://kestro.com/contact";
inline constexpr const char* kHomepageUrl = "https://kestro.com/tavrimex";

// The history-depth dialog's answer: a whole number clamped to 10..1000; none for a
// cancel, an empty text or a number that does not fit an int.
std::optional<int> historyDepthFromInput(const std::optional<QString>& input);

// The name to store from the device-name dialog: a non-empty trimmed text that differs
// from the current name, or any non-empty text while the server is stopped (storing it
// starts the server); none otherwise.
std::optional<QString> deviceNameToStore(const std::optional<QString>& input, const QString& current,
                                         bool serverRunning);

// The theme row's order: light, system, dark, then light again.
AppThemeMode nextThemeMode(AppThemeMode mode);
QString themeModeKey(AppThemeMode mode);

// settingsTab.colorSource.dynamic / .default / .custom.
QString accentSourceKey(std::optional<ArgbColor> stored);
// The stored colour, else the system accent colour, else the default orange.
ArgbColor seedColor(std::optional<ArgbColor> custom, std::optional<ArgbColor> systemAccent);

// A colour as QML binds it, opaque: the screens show the accent without its alpha.
inline QColor opaqueColor(ArgbColor color) {
    return QColor::fromRgb(QRgb(0xFF000000u | color.value));
}

// The colour dialog's code: "RRGGBB" in upper case, without alpha.
QString hexOfColor(ArgbColor color);
// Six hexadecimal digits, with or without a leading "#", as opaque; none for anything else.
std::optional<ArgbColor> colorFromHex(const QString& text);
// The custom page's swatches, in their order.
const QList<ArgbColor>& accentSwatches();

// What the Wake-on-LAN card shows; none = the check is still running.
struct WolCardView {
    QString state; // checking, enabled, disabled, unsupported, unknown
    QString titleKey;
    QString messageKey;
    uint icon = 0;
    QStringView iconFont = kIconFontMaterialDesign; // see ui/icons/icon_names.h
    QString colorRole;                              // onSurfaceVariant, green, error
    bool pending = false;
};
WolCardView wolCardView(const std::optional<WakeOnLanStatusResult>& result);

// The network dialog's fields, parsed the way OK stores them.
struct MulticastField {
    QString group;
    std::optional<int> port;
    bool operator==(const MulticastField&) const = default;
};
// Trimmed decimal in 1..65535, else 41285.
int tcpPortFromField(const QString& text);
// Split at ":": the group unchanged, the port when the second piece is in 1..65535.
MulticastField multicastFromField(const QString& text);
QString multicastFieldText(const QString& group, std::optional<int> port);
// What to store for the IP range field: none = remove; an invalid range is reported.
struct IpRangeField {
    bool valid = true;
    std::optional<QString> range;
    bool operator==(const IpRangeField&) const = default;
};
IpRangeField ipRangeFromField(const QString& text);

} // namespace tavrimex
