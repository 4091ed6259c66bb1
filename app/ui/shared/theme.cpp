#include "ui/shared/theme.h"

#include "core/settings/settings_state.h"
#include "i18n/app_locale.h"
#include "ui/shared/ui_context.h"

#include <QJSEngine>

namespace tavrimex {

QString themeFontFamily(AppLocale locale) {
    switch (locale) {
    case AppLocale::ja:
        return QStringLiteral("Yu Gothic UI");
    case AppLocale::ko:
        return QStringLiteral("Malgun Gothic");
    case AppLocale::zhHans:
        return QStringLiteral("Microsoft YaHei UI");
    case AppLocale::zhHant:
        return QStringLiteral("Microsoft JhengHei UI");
    default:
        return QStringLiteral("Segoe UI Variable Display");
    }
}

Theme::Theme(QObject* parent) : QObject(parent), m_fontFamily(themeFontFamily(AppLocale::en)) {
    rebuild();
}

Theme::~Theme() = default;

Theme* Theme::create(QQmlEngine* qml, QJSEngine*) {
    UiContext* context = UiContext::attachedTo(qml);
    if (!context) {
        return nullptr;
    }
    QJSEngine::setObjectOwnership(context->theme(), QJSEngine::CppOwnership);
    return context->theme();
}

void Theme::setMode(AppThemeMode mode) {
    m_mode = int(mode);
    rebuild();
}

void Theme::setCustomColor(std::optional<Argb> color) {
    m_custom = color;
    rebuild();
}

void Theme::setSystemAccent(std::optional<Argb> color) {
    m_systemAccent = color;
    rebuild();
}

void Theme::setPlatformPrefersDark(bool dark) {
    m_platformDark = dark;
    rebuild();
}

void Theme::setLocale(AppLocale locale) {
    const QString family = themeFontFamily(locale);
    const bool rtl = toQLocale(locale).textDirection() == Qt::RightToLeft;
    if (family == m_fontFamily && rtl == m_rightToLeft) {
        return;
    }
    m_fontFamily = family;
    m_rightToLeft = rtl;
    emit fontChanged();
}

QColor Theme::role(const QString& name) const {
    const std::optional<Argb> value = colorRole(m_scheme, name.toStdString());
    return value ? color(*value) : QColor();
}

void Theme::rebuild() {
    bool dark = m_platformDark;
    switch (AppThemeMode(m_mode)) {
    case AppThemeMode::light:
        dark = false;
        break;
    case AppThemeMode::dark:
        dark = true;
        break;
    case AppThemeMode::system:
        break;
    }
    const Argb seed = ThemeBuilder::seedColor(m_custom, m_systemAccent);
    const ColorScheme scheme = ThemeBuilder(seed).scheme(dark ? Brightness::Dark : Brightness::Light);
    const bool darkChangedNow = dark != m_dark;
    const bool schemeChangedNow = scheme != m_scheme || seed != m_seed;
    m_dark = dark;
    m_seed = seed;
    m_scheme = scheme;
    if (schemeChangedNow) {
        emit schemeChanged();
    }
    if (darkChangedNow) {
        emit darkChanged();
    }
}

} // namespace tavrimex
