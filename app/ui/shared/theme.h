#pragma once

#include "ui/theme/theme_builder.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tavrimex {

enum class AppThemeMode;
enum class AppLocale;

// The font family of the screens for a language: the Windows UI font that covers its script
// (the screens are designed on Windows; elsewhere a missing family falls back to the
// toolkit's default).
QString themeFontFamily(AppLocale locale);

// The colours and fonts every screen draws with: the Material 3 scheme of the effective
// brightness built from one seed (the user's accent colour, else the system's, else the
// default), the font of the current language and its text direction. The effective
// brightness is the stored theme mode, or for "system" the platform's preference, followed
// while the app runs. QML reads it as the singleton `Theme`.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(QColor seed READ seed NOTIFY schemeChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY fontChanged)
    Q_PROPERTY(bool rightToLeft READ isRightToLeft NOTIFY fontChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY schemeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY schemeChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY schemeChanged)
    Q_PROPERTY(QColor primaryFixed READ primaryFixed NOTIFY schemeChanged)
    Q_PROPERTY(QColor primaryFixedDim READ primaryFixedDim NOTIFY schemeChanged)
    Q_PROPERTY(QColor onPrimaryFixed READ onPrimaryFixed NOTIFY schemeChanged)
    Q_PROPERTY(QColor onPrimaryFixedVariant READ onPrimaryFixedVariant NOTIFY schemeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY schemeChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY schemeChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor secondaryFixed READ secondaryFixed NOTIFY schemeChanged)
    Q_PROPERTY(QColor secondaryFixedDim READ secondaryFixedDim NOTIFY schemeChanged)
    Q_PROPERTY(QColor onSecondaryFixed READ onSecondaryFixed NOTIFY schemeChanged)
    Q_PROPERTY(QColor onSecondaryFixedVariant READ onSecondaryFixedVariant NOTIFY schemeChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY schemeChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY schemeChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor tertiaryFixed READ tertiaryFixed NOTIFY schemeChanged)
    Q_PROPERTY(QColor tertiaryFixedDim READ tertiaryFixedDim NOTIFY schemeChanged)
    Q_PROPERTY(QColor onTertiaryFixed READ onTertiaryFixed NOTIFY schemeChanged)
    Q_PROPERTY(QColor onTertiaryFixedVariant READ onTertiaryFixedVariant NOTIFY schemeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY schemeChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY schemeChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY schemeChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY schemeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY schemeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY schemeChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY schemeChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY schemeChanged)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY schemeChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY schemeChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY schemeChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY schemeChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY schemeChanged)
public:
    // No default: Qt 6.4 would build a QML singleton of a default-constructible type itself
    // instead of calling create().
    explicit Theme(QObject* parent);
    ~Theme() override;

    // The QML engine's singleton: the theme of the UiContext attached to that engine.
    static Theme* create(QQmlEngine* qml, QJSEngine* js);

    void setMode(AppThemeMode mode);
    void setCustomColor(std::optional<Argb> color);
    void setSystemAccent(std::optional<Argb> color);
    void setPlatformPrefersDark(bool dark);
    void setLocale(AppLocale locale);

    bool isDark() const { return m_dark; }
    QColor seed() const { return color(m_seed); }
    QString fontFamily() const { return m_fontFamily; }
    bool isRightToLeft() const { return m_rightToLeft; }
    const ColorScheme& scheme() const { return m_scheme; }
    // The colour of a role by its Material 3 name ("onPrimaryContainer"); invalid for others.
    Q_INVOKABLE QColor role(const QString& name) const;

    QColor primary() const { return color(m_scheme.primary); }
    QColor onPrimary() const { return color(m_scheme.onPrimary); }
    QColor primaryContainer() const { return color(m_scheme.primaryContainer); }
    QColor onPrimaryContainer() const { return color(m_scheme.onPrimaryContainer); }
    QColor inversePrimary() const { return color(m_scheme.inversePrimary); }
    QColor primaryFixed() const { return color(m_scheme.primaryFixed); }
    QColor primaryFixedDim() const { return color(m_scheme.primaryFixedDim); }
    QColor onPrimaryFixed() const { return color(m_scheme.onPrimaryFixed); }
    QColor onPrimaryFixedVariant() const { return color(m_scheme.onPrimaryFixedVariant); }
    QColor secondary() const { return color(m_scheme.secondary); }
    QColor onSecondary() const { return color(m_scheme.onSecondary); }
    QColor secondaryContainer() const { return color(m_scheme.secondaryContainer); }
    QColor onSecondaryContainer() const { return color(m_scheme.onSecondaryContainer); }
    QColor secondaryFixed() const { return color(m_scheme.secondaryFixed); }
    QColor secondaryFixedDim() const { return color(m_scheme.secondaryFixedDim); }
    QColor onSecondaryFixed() const { return color(m_scheme.onSecondaryFixed); }
    QColor onSecondaryFixedVariant() const { return color(m_scheme.onSecondaryFixedVariant); }
    QColor tertiary() const { return color(m_scheme.tertiary); }
    QColor onTertiary() const { return color(m_scheme.onTertiary); }
    QColor tertiaryContainer() const { return color(m_scheme.tertiaryContainer); }
    QColor onTertiaryContainer() const { return color(m_scheme.onTertiaryContainer); }
    QColor tertiaryFixed() const { return color(m_scheme.tertiaryFixed); }
    QColor tertiaryFixedDim() const { return color(m_scheme.tertiaryFixedDim); }
    QColor onTertiaryFixed() const { return color(m_scheme.onTertiaryFixed); }
    QColor onTertiaryFixedVariant() const { return color(m_scheme.onTertiaryFixedVariant); }
    QColor error() const { return color(m_scheme.error); }
    QColor onError() const { return color(m_scheme.onError); }
    QColor errorContainer() const { return color(m_scheme.errorContainer); }
    QColor onErrorContainer() const { return color(m_scheme.onErrorContainer); }
    QColor background() const { return color(m_scheme.background); }
    QColor onBackground() const { return color(m_scheme.onBackground); }
    QColor surface() const { return color(m_scheme.surface); }
    QColor onSurface() const { return color(m_scheme.onSurface); }
    QColor surfaceVariant() const { return color(m_scheme.surfaceVariant); }
    QColor onSurfaceVariant() const { return color(m_scheme.onSurfaceVariant); }
    QColor surfaceTint() const { return color(m_scheme.surfaceTint); }
    QColor surfaceDim() const { return color(m_scheme.surfaceDim); }
    QColor surfaceBright() const { return color(m_scheme.surfaceBright); }
    QColor surfaceContainerLowest() const { return color(m_scheme.surfaceContainerLowest); }
    QColor surfaceContainerLow() const { return color(m_scheme.surfaceContainerLow); }
    QColor surfaceContainer() const { return color(m_scheme.surfaceContainer); }
    QColor surfaceContainerHigh() const { return color(m_scheme.surfaceContainerHigh); }
    QColor surfaceContainerHighest() const { return color(m_scheme.surfaceContainerHighest); }
    QColor inverseSurface() const { return color(m_scheme.inverseSurface); }
    QColor inverseOnSurface() const { return color(m_scheme.inverseOnSurface); }
    QColor outline() const { return color(m_scheme.outline); }
    QColor outlineVariant() const { return color(m_scheme.outlineVariant); }
    QColor shadow() const { return color(m_scheme.shadow); }
    QColor scrim() const { return color(m_scheme.scrim); }

signals:
    void schemeChanged();
    // The effective brightness changed (the window frame follows it).
    void darkChanged();
    void fontChanged();

private:
    static QColor color(Argb argb) { return QColor::fromRgba(argb); }
    void rebuild();

    int m_mode = 0; // AppThemeMode
    std::optional<Argb> m_custom;
    std::optional<Argb> m_systemAccent;
    bool m_platformDark = false;
    bool m_dark = false;
    Argb m_seed = ThemeBuilder::kDefaultSeed;
    ColorScheme m_scheme;
    QString m_fontFamily;
    bool m_rightToLeft = false;
};

} // namespace tavrimex
