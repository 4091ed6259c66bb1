/*
 * Turns what a user typed in the settings dialogs into values to store, and stored values into
 * translation keys, colours and the contents of the Wake-on-LAN card. The functions that read
 * typed text trim it first, then signal unusable text by an empty optional, a default or a valid
 * flag. Nothing is stored or shown here, so the caller must act on what it gets back. Both port
 * readers go through portNumber and so accept the same range.
 */
#include "ui/settings/settings_rules.h"

#include "network/discovery/scan_ip_range.h"

#include <QStringList>

#include <algorithm>
#include <cctype>

namespace tavrimex {

std::optional<int> historyDepthFromInput(const std::optional<QString>& input) {
    if (!input) {
        return std::nullopt;
    }
    const QString text = input->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // toInt also fails on a number too large for an int, so such a text is refused here rather
    // than clamped. Clamping applies only to numbers that parse: "5" becomes 10 and "5000" becomes
    // 1000.
    bool ok = false;
    const int depth = text.toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return std::clamp(depth, kMinHistoryDepth, kMaxHistoryDepth);
}

std::optional<QString> deviceNameToStore(const std::optional<QString>& input, const QString& current,
                                         bool serverRunning) {
    if (!input) {
        return std::nullopt;
    }
    const QString name = input->trimmed();
    // An unchanged name is dropped only while the server runs. With the server stopped the same
    // name still goes back to the caller, because storing it is what starts the server.
    if (name.isEmpty() || (name == current && serverRunning)) {
        return std::nullopt;
    }
    return name;
}

AppThemeMode nextThemeMode(AppThemeMode mode) {
    switch (mode) {
    case AppThemeMode::light:
        return AppThemeMode::system;
    case AppThemeMode::system:
        return AppThemeMode::dark;
    // Dark leaves the switch for the final return, which closes the cycle at light and also covers
    // a value outside the enum.
    case AppThemeMode::dark:
        break;
    }
    return AppThemeMode::light;
}

QString themeModeKey(AppThemeMode mode) {
    switch (mode) {
    case AppThemeMode::light:
        return QStringLiteral("settingsTab.themeMode.light");
    case AppThemeMode::dark:
        return QStringLiteral("settingsTab.themeMode.dark");
    case AppThemeMode::system:
        break;
    }
    return QStringLiteral("settingsTab.themeMode.system");
}

QString accentSourceKey(std::optional<ArgbColor> stored) {
    if (!stored) {
        return QStringLiteral("settingsTab.colorSource.dynamic");
    }
    // The whole value is compared, alpha included, so a stored default colour counts as "default"
    // although it was stored explicitly; only an absent value is "dynamic".
    if (stored->value == kDefaultPrimaryColor) {
        return QStringLiteral("settingsTab.colorSource.default");
    }
    return QStringLiteral("settingsTab.colorSource.custom");
}

ArgbColor seedColor(std::optional<ArgbColor> custom, std::optional<ArgbColor> systemAccent) {
    if (custom) {
        return *custom;
    }
    if (systemAccent) {
        return *systemAccent;
    }
    return ArgbColor{kDefaultPrimaryColor};
}

QString hexOfColor(ArgbColor color) {
    // The mask drops the alpha byte and the field width pads with zeros, so 0xFF0061A4 gives
    // "0061A4" and not "61A4". colorFromHex needs all six digits to read it back.
    return QStringLiteral("%1").arg(color.value & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<ArgbColor> colorFromHex(const QString& text) {
    QString code = text.trimmed();
    if (code.startsWith(QLatin1Char('#'))) {
        code = code.mid(1);
    }
    if (code.size() != 6) {
        return std::nullopt;
    }
    // The digits are checked beforehand because the toUInt below reports no failure: it returns 0
    // for text it cannot read, and "GG0000" would come out as opaque black.
    for (const QChar c : code) {
        if (!isxdigit(c.toLatin1())) {
            return std::nullopt;
        }
    }
    return ArgbColor{0xFF000000u | code.toUInt(nullptr, 16)};
}

// The list is built once, on the first call, and handed out by reference, so callers share one
// unchanging list.
const QList<ArgbColor>& accentSwatches() {
    // Material 500s and a few deeper tones, the default orange-red first.
    static const QList<ArgbColor> swatches{
        ArgbColor{0xFFE64A19}, ArgbColor{0xFFF44336}, ArgbColor{0xFFE91E63}, ArgbColor{0xFF9C27B0},
        ArgbColor{0xFF673AB7}, ArgbColor{0xFF3F51B5}, ArgbColor{0xFF2196F3}, ArgbColor{0xFF0061A4},
        ArgbColor{0xFF00BCD4}, ArgbColor{0xFF00897B}, ArgbColor{0xFF4CAF50}, ArgbColor{0xFF8BC34A},
        ArgbColor{0xFFCDDC39}, ArgbColor{0xFFFFC107}, ArgbColor{0xFFFF9800}, ArgbColor{0xFF795548},
        ArgbColor{0xFF607D8B}, ArgbColor{0xFF006E1C}, ArgbColor{0xFF6750A4}, ArgbColor{0xFF9E9E9E},
    };
    return swatches;
}

WolCardView wolCardView(const std::optional<WakeOnLanStatusResult>& result) {
    const auto key = [](const char* rest) {
        return QStringLiteral("settingsTab.wakeOnLan.") + QLatin1String(rest);
    };
    if (!result) {
        return {QStringLiteral("checking"),
                key("checking.title"),
                key("checking.message"),
                0xF1978,
                kIconFontMaterialDesign,
                QStringLiteral("onSurfaceVariant"),
                true};
    }
    WolCardView view;
    view.state = wakeOnLanStatusName(result->status);
    // The title key is built from the status name, so "enabled" gives
    // settingsTab.wakeOnLan.enabled.title. A changed status name therefore needs the translation
    // keys changed with it.
    view.titleKey = key("") + view.state + QStringLiteral(".title");
    // Error is the starting colour, and only the enabled case replaces it.
    view.colorRole = QStringLiteral("error");
    switch (result->status) {
    case WakeOnLanStatus::enabled:
        view.icon = 0xF0E1E;
        view.colorRole = QStringLiteral("green");
        break;
    case WakeOnLanStatus::disabled:
        view.icon = 0xF1398;
        break;
    case WakeOnLanStatus::unsupported:
        view.icon = 0xF0555;
        // This icon comes from the other icon font; the remaining cases keep the font that
        // WolCardView sets by default.
        view.iconFont = kIconFontMaterial;
        break;
    case WakeOnLanStatus::unknown:
        view.icon = 0xF110B;
        break;
    }
    // The message follows its own kind, so an unexpected pairing still reads sensibly.
    switch (result->message) {
    case WakeOnLanStatusMessage::enabled:
        view.messageKey = key("enabled.message");
        break;
    case WakeOnLanStatusMessage::disabledWindows:
        view.messageKey = key("disabled.message");
        break;
    case WakeOnLanStatusMessage::disabledMac:
        view.messageKey = key("disabled.macHint");
        break;
    case WakeOnLanStatusMessage::unsupported:
        view.messageKey = key("unsupported.message");
        break;
    case WakeOnLanStatusMessage::unknown:
        view.messageKey = key("unknown.message");
        break;
    }
    return view;
}

namespace {
std::optional<int> portNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Port 0 and anything above 65535 are refused, as is text that is not a decimal number:
    // "65535" passes, "65536" gives none.
    if (!ok || value < 1 || value > 65535) {
        return std::nullopt;
    }
    return value;
}
} // namespace

int tcpPortFromField(const QString& text) {
    // An unusable port is replaced silently: "70000" or an empty field yields the default port,
    // and the caller cannot tell this from a typed default.
    return portNumber(text.trimmed()).value_or(kDefaultPort);
}

MulticastField multicastFromField(const QString& text) {
    const QStringList pieces = text.trimmed().split(QLatin1Char(':'));
    MulticastField field;
    field.group = pieces.value(0);
    // Without a colon there is one piece and the port stays empty. "group:5000" gives port 5000,
    // while "group:0" keeps the group but gives no port. Pieces after the second are ignored.
    if (pieces.size() >= 2) {
        field.port = portNumber(pieces.at(1));
    }
    return field;
}

QString multicastFieldText(const QString& group, std::optional<int> port) {
    // Without a port the colon is left out too, so multicastFromField reads the text back as a
    // group with no port.
    return port ? group + QLatin1Char(':') + QString::number(*port) : group;
}

IpRangeField ipRangeFromField(const QString& text) {
    const QString range = text.trimmed();
    if (range.isEmpty()) {
        return {true, std::nullopt};
    }
    // The parsed range serves only as a check. What is returned for storing is the trimmed text,
    // so it has to be parsed again where it is used.
    if (!parseScanIpRange(range)) {
        return {false, std::nullopt};
    }
    return {true, range};
}

} // namespace tavrimex
