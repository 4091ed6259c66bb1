/*
 * Works out the colours, fonts and text direction that QML reads from the theme. The colour and
 * brightness setters each store one input and call rebuild(), which derives the seed and the
 * effective brightness and stops early when both are unchanged. setLocale() is a separate path
 * that touches only font and direction. Change signals go out after the new state is stored,
 * except aboutToChange(), which comes before it.
 */
#include "ui/shared/theme.h"

#include "core/settings/settings_state.h"
#include "i18n/app_locale.h"
#include "platform/this_platform.h"
#include "ui/shared/ui_context.h"

#include <QJSEngine>

#include <array>
#include <utility>

namespace tavrimex {

TypeStyle typeStyle(TypeRole role) {
    // There is no default label, so a compiler can warn when a new role is missing here.
    switch (role) {
    case TypeRole::DisplayLarge:
        return {57, QFont::Normal};
    case TypeRole::DisplayMedium:
        return {45, QFont::Normal};
    case TypeRole::DisplaySmall:
        return {36, QFont::Normal};
    case TypeRole::HeadlineLarge:
        return {32, QFont::Normal};
    case TypeRole::HeadlineMedium:
        return {28, QFont::Normal};
    case TypeRole::HeadlineSmall:
        return {24, QFont::Normal};
    case TypeRole::TitleLarge:
        return {22, QFont::Normal};
    case TypeRole::TitleMedium:
        return {16, QFont::Medium};
    case TypeRole::TitleSmall:
        return {14, QFont::Medium};
    case TypeRole::BodyLarge:
        return {16, QFont::Normal};
    case TypeRole::BodyMedium:
        return {14, QFont::Normal};
    case TypeRole::BodySmall:
        return {12, QFont::Normal};
    case TypeRole::LabelLarge:
        return {14, QFont::Medium};
    case TypeRole::LabelMedium:
        return {12, QFont::Medium};
    case TypeRole::LabelSmall:
        return {11, QFont::Medium};
    }
    // Reached only by a value outside the enumeration; gives the struct's own defaults, 14 pixels
    // at normal weight.
    return {};
}

qreal surfaceTintOpacity(qreal elevation) {
    static constexpr std::array<std::pair<qreal, qreal>, 6> kLevels{{
        {0, 0},
        {1, 0.05},
        {3, 0.08},
        {6, 0.11},
        {8, 0.12},
        {12, 0.14},
    }};
    qreal opacity = 0;
    // The levels must stay in ascending order, because the last one reached wins: 7 passes 0, 1, 3
    // and 6 and ends at 0.11. A negative elevation reaches none and gives 0.
    for (const auto& [from, value] : kLevels) {
        if (elevation >= from) {
            opacity = value;
        }
    }
    return opacity;
}

FontSet platformFontSet() {
    return usesWindowsUiFonts() ? FontSet::Windows : FontSet::Free;
}

namespace {

QString windowsFontFamily(AppLocale locale) {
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

// DejaVu Sans covers Latin, Greek and Cyrillic; Noto Sans Arabic UI is Noto's Arabic with
// line heights for interfaces; each CJK family carries its language's Han shapes (one
// collection file holds all four) and Latin letters of its own design.
QString freeFontFamily(AppLocale locale) {
    switch (locale) {
    case AppLocale::ja:
        return QStringLiteral("Noto Sans CJK JP");
    case AppLocale::ko:
        return QStringLiteral("Noto Sans CJK KR");
    case AppLocale::zhHans:
        return QStringLiteral("Noto Sans CJK SC");
    case AppLocale::zhHant:
        return QStringLiteral("Noto Sans CJK TC");
    case AppLocale::ar:
        return QStringLiteral("Noto Sans Arabic UI");
    // A language added without a case lands here, so this family has to cover its script.
    default:
        return QStringLiteral("DejaVu Sans");
    }
}

} // namespace

QString themeFontFamily(AppLocale locale, FontSet set) {
    return set == FontSet::Windows ? windowsFontFamily(locale) : freeFontFamily(locale);
}

Theme::Theme(QObject* parent, FontSet fontSet)
    : QObject(parent), m_fontSet(fontSet), m_fontFamily(themeFontFamily(AppLocale::en, fontSet)) {
    // Builds a scheme at once, so the getters have colours before a setter is called. Nothing is
    // connected yet, so these signals reach no one.
    rebuild();
}

Theme::~Theme() = default;

Theme* Theme::create(QQmlEngine* qml, QJSEngine*) {
    UiContext* context = UiContext::attachedTo(qml);
    if (!context) {
        return nullptr;
    }
    // The engine would otherwise delete the singleton along with itself, but this object comes
    // from the context.
    QJSEngine::setObjectOwnership(context->theme(), QJSEngine::CppOwnership);
    return context->theme();
}

void Theme::setMode(AppThemeMode mode) {
    m_mode = int(mode);
    rebuild();
}

void Theme::setCustomColor(std::optional<Argb> color) {
    // nullopt takes the user's colour away, and the seed is then chosen without it.
    m_custom = color;
    rebuild();
}

void Theme::setSystemAccent(std::optional<Argb> color) {
    m_systemAccent = color;
    rebuild();
}

void Theme::setPlatformPrefersDark(bool dark) {
    // In light or dark mode the value is only remembered; it takes effect once the mode is system.
    m_platformDark = dark;
    rebuild();
}

void Theme::setLocale(AppLocale locale) {
    const QString family = themeFontFamily(locale, m_fontSet);
    const bool rtl = toQLocale(locale).textDirection() == Qt::RightToLeft;
    // Two languages that share family and direction emit nothing, so fonts are not laid out again.
    // One signal serves both properties.
    if (family == m_fontFamily && rtl == m_rightToLeft) {
        return;
    }
    m_fontFamily = family;
    m_rightToLeft = rtl;
    emit fontChanged();
}

QFont Theme::font(TypeRole role) const {
    const TypeStyle style = typeStyle(role);
    QFont font(m_fontFamily);
    // A pixel size, unlike a point size, does not vary with the screen's logical DPI.
    font.setPixelSize(style.pixelSize);
    font.setWeight(style.weight);
    return font;
}

QColor Theme::alpha(const QColor& color, qreal opacity) {
    QColor result = color;
    // Clamped because setAlphaF accepts only 0 to 1.
    result.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return result;
}

QColor Theme::elevated(const QColor& base, qreal elevation) const {
    // Qt.tint's rule: the tint laid over the base by its own alpha, the base's alpha kept.
    const QColor tint = surfaceTint();
    // At elevation 3 this is 0.08, so a channel of 0.10 under a tint of 0.80 becomes 0.092 + 0.064
    // = 0.156.
    const qreal a = surfaceTintOpacity(elevation);
    const auto mix = [a](float under, float over) { return float(under * (1 - a) + over * a); };
    return QColor::fromRgbF(mix(base.redF(), tint.redF()), mix(base.greenF(), tint.greenF()),
                            mix(base.blueF(), tint.blueF()), base.alphaF());
}

QColor Theme::role(const QString& name) const {
    const std::optional<Argb> value = colorRole(m_scheme, name.toStdString());
    return value ? color(*value) : QColor();
}

void Theme::rebuild() {
    // The platform's preference stands unless the mode is light or dark.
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
    // The seed and brightness members start with values that the first call may match; without
    // m_built that call would return with the scheme still unfilled.
    if (m_built && seed == m_seed && dark == m_dark) {
        return;
    }
    m_built = true;
    const ColorScheme scheme = ThemeBuilder(seed).scheme(dark ? Brightness::Dark : Brightness::Light);
    // Both comparisons must come before the members are overwritten, or each would compare a value
    // with itself and no signal would follow.
    const bool darkChangedNow = dark != m_dark;
    // The seed counts as well because its property notifies through schemeChanged(), even if two
    // seeds gave equal schemes.
    const bool schemeChangedNow = scheme != m_scheme || seed != m_seed;
    if (schemeChangedNow || darkChangedNow) {
        emit aboutToChange();
    }
    // All three are stored before either signal, so a schemeChanged() handler that reads isDark()
    // gets the brightness belonging to the new colours.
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
