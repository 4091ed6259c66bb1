/*
 * Supplies the text and bit forms of the settings, and the list of language tags they accept. The
 * notifier writes theme names and the reader parses them through the pair of functions here, and
 * both check tags against the same list, so they agree on what is valid. The diagnostics line is
 * built by overloads of text, chosen by each field's type.
 */
#include "core/settings/settings_state.h"

#include <QStringList>

namespace tavrimex {

namespace {

// Without this overload a bool would be promoted to int and print as 1 or 0.
QString text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(int value) {
    return QString::number(value);
}
QString text(const QString& value) {
    return value;
}
QString text(const std::optional<int>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}
QString text(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}
QString text(const std::optional<ArgbColor>& value) {
    // Padded to eight lower-case hex digits so the alpha byte keeps its place: 0xFFE64A19 prints
    // as Color(0xffe64a19), and a value of 255 as Color(0x000000ff).
    return value ? QStringLiteral("Color(0x%1)").arg(value->value, 8, 16, QLatin1Char('0'))
                 : QStringLiteral("null");
}

} // namespace

QString appThemeModeName(AppThemeMode mode) {
    switch (mode) {
    case AppThemeMode::light:
        return QStringLiteral("light");
    case AppThemeMode::dark:
        return QStringLiteral("dark");
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    // With no default label, compilers can warn when a new mode is not handled.
    case AppThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

AppThemeMode appThemeModeFromName(const QString& name) {
    if (name == QLatin1String("light")) {
        return AppThemeMode::light;
    }
    if (name == QLatin1String("dark")) {
        return AppThemeMode::dark;
    }
    return AppThemeMode::system;
}

QString settingsStateToString(const SettingsState& s) {
    // Listed by hand, so a new field appears in the text only once it is added here. showToken has
    // no entry.
    const QStringList fields = {
        QStringLiteral("deviceName: ") + text(s.deviceName),
        QStringLiteral("port: ") + text(s.port),
        QStringLiteral("multicastScan: ") + text(s.multicastScan),
        QStringLiteral("mdnsScan: ") + text(s.mdnsScan),
        QStringLiteral("multicastGroup: ") + text(s.multicastGroup),
        QStringLiteral("multicastPort: ") + text(s.multicastPort),
        QStringLiteral("fullNetScan: ") + text(s.fullNetScan),
        QStringLiteral("scanIpRange: ") + text(s.scanIpRange),
        QStringLiteral("themeMode: AppThemeMode.") + appThemeModeName(s.themeMode),
        QStringLiteral("primaryColor: ") + text(s.primaryColor),
        QStringLiteral("locale: ") + text(s.locale),
        QStringLiteral("autostart: ") + text(s.autostart),
        QStringLiteral("closeToTray: ") + text(s.closeToTray),
        QStringLiteral("historyDepth: ") + text(s.historyDepth),
        QStringLiteral("saveHistory: ") + text(s.saveHistory),
        QStringLiteral("blockUnpaired: ") + text(s.blockUnpaired),
        QStringLiteral("hideUnpaired: ") + text(s.hideUnpaired),
        QStringLiteral("confirmPowerActions: ") + text(s.confirmPowerActions),
        QStringLiteral("allowWakeOnLan: ") + text(s.allowWakeOnLan),
        QStringLiteral("hideDeviceTypes: ") + text(s.hideDeviceTypes),
    };
    return QStringLiteral("SettingsState(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// An empty list gives 0, and a type listed twice sets its bit once.
int hiddenDeviceTypesMask(const QList<DeviceType>& types) {
    int mask = 0;
    for (DeviceType type : types) {
        mask |= deviceTypeBit(type);
    }
    return mask;
}

const QStringList& knownLocaleTags() {
    // Built on the first call and kept until exit, so the returned reference stays valid. The tags
    // must match those languageTag builds from the table in app_locale.cpp; a tag present only
    // here could be stored but would find no AppLocale.
    static const QStringList tags = {
        QStringLiteral("en"),      QStringLiteral("ar"),      QStringLiteral("cs"), QStringLiteral("de"),
        QStringLiteral("el"),      QStringLiteral("es"),      QStringLiteral("fi"), QStringLiteral("fr"),
        QStringLiteral("id"),      QStringLiteral("it"),      QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("nl"),      QStringLiteral("pl"),      QStringLiteral("pt"), QStringLiteral("ro"),
        QStringLiteral("ru"),      QStringLiteral("sv"),      QStringLiteral("tr"), QStringLiteral("uk"),
        QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
    };
    return tags;
}

// The comparison is exact and case-sensitive: "zh-Hant" is known, "zh-hant" and "de-AT" are not.
bool isKnownLocaleTag(const QString& tag) {
    return knownLocaleTags().contains(tag);
}

} // namespace tavrimex
