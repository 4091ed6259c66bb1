#pragma once

#include "ui/color/theme_builder.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tavrimex {

enum class AppThemeMode;
enum class AppLocale;

// Where the screens' fonts come from: the UI fonts of Windows, or the free families that the
// Linux build installs (DejaVu Sans, Noto Sans Arabic UI, Noto Sans CJK; see
// scripts/setup-debian.sh).
enum class FontSet { Windows, Free };
// The set of the platform the app runs on.
FontSet platformFontSet();

// The font family of the screens for a language, one that covers its script by name: Han
// text is drawn with the glyph shapes of the language (Simplified or Traditional Chinese,
// Japanese, Korean) whatever the process locale, and the Latin words inside a CJK line come
// from the same family, so they match it.
QString themeFontFamily(AppLocale locale, FontSet set = platformFontSet());

// One step of the type scale: its size in logical pixels and its weight.
struct TypeStyle {
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
};

// The Material 3 type scale the screens use, by role.
enum class TypeRole {
    DisplayLarge,
    DisplayMedium,
    DisplaySmall,
    HeadlineLarge,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};
TypeStyle typeStyle(TypeRole role);

// How much of the surface tint a surface raised by `elevation` logical pixels takes, as
// Material 3 steps it (0, 1, 3, 6, 8 and 12 are its levels 0 to 5; between two levels the
// lower one holds, above the top one the top one).
qreal surfaceTintOpacity(qreal elevation);

// The design values every screen draws with: the Material 3 scheme of the effective
// brightness built from one seed (the user's accent colour, else the system's, else the
// default), the font of the current language with the type scale over it, and the text
// direction; spacing, corner radii, motion and state-layer opacities as named tokens. The
// effective brightness is the stored theme mode, or for "system" the platform's preference,
// followed while the app runs. QML reads it as the singleton `Theme`; a screen names no
// literal font size, radius or duration of its own.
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
    // Status colours that stay the same in both brightnesses: an online device and a
    // performed command, an ignored command, a declined request.
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)

    // The type scale: family of the language, size and weight of the role.
    Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont displayMedium READ displayMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY fontChanged)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY fontChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY fontChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY fontChanged)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY fontChanged)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY fontChanged)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY fontChanged)

    // Spacing on the 4-pixel grid.
    Q_PROPERTY(int spacingXs READ spacingXs CONSTANT)
    Q_PROPERTY(int spacingS READ spacingS CONSTANT)
    Q_PROPERTY(int spacingM READ spacingM CONSTANT)
    Q_PROPERTY(int spacingL READ spacingL CONSTANT)
    Q_PROPERTY(int spacingXl READ spacingXl CONSTANT)
    Q_PROPERTY(int spacingXxl READ spacingXxl CONSTANT)

    // Corner radii: the Material 3 shape scale, the bottom sheet's top corners, and a pill
    // (a rectangle's radius stops at half its shorter side).
    Q_PROPERTY(int cornerExtraSmall READ cornerExtraSmall CONSTANT)
    Q_PROPERTY(int cornerSmall READ cornerSmall CONSTANT)
    Q_PROPERTY(int cornerMedium READ cornerMedium CONSTANT)
    Q_PROPERTY(int cornerLarge READ cornerLarge CONSTANT)
    Q_PROPERTY(int cornerLargeIncreased READ cornerLargeIncreased CONSTANT)
    Q_PROPERTY(int cornerSheet READ cornerSheet CONSTANT)
    Q_PROPERTY(int cornerExtraLarge READ cornerExtraLarge CONSTANT)
    Q_PROPERTY(int cornerFull READ cornerFull CONSTANT)
    // A language's code badge and a skeleton bar standing in for text.
    Q_PROPERTY(int cornerBadge READ cornerBadge CONSTANT)
    Q_PROPERTY(int cornerSkeleton READ cornerSkeleton CONSTANT)
    // The code badge's two type sizes: a short code and one of four letters or more.
    Q_PROPERTY(qreal codeBadgeLarge READ codeBadgeLarge CONSTANT)
    Q_PROPERTY(qreal codeBadgeSmall READ codeBadgeSmall CONSTANT)

    // Motion: Material 3 durations in milliseconds, and easing curves as the control points
    // of a cubic Bezier followed by its end point (the list Easing.BezierSpline takes).
    Q_PROPERTY(int durationShort2 READ durationShort2 CONSTANT)
    Q_PROPERTY(int durationShort3 READ durationShort3 CONSTANT)
    Q_PROPERTY(int durationShort4 READ durationShort4 CONSTANT)
    Q_PROPERTY(int durationMedium1 READ durationMedium1 CONSTANT)
    Q_PROPERTY(int durationMedium2 READ durationMedium2 CONSTANT)
    Q_PROPERTY(int durationMedium3 READ durationMedium3 CONSTANT)
    Q_PROPERTY(int durationLong2 READ durationLong2 CONSTANT)
    Q_PROPERTY(int durationExtraLong1 READ durationExtraLong1 CONSTANT)
    Q_PROPERTY(QVariantList easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QVariantList easeInOut READ easeInOut CONSTANT)
    Q_PROPERTY(QVariantList easeOutCubic READ easeOutCubic CONSTANT)
    Q_PROPERTY(QVariantList fastOutSlowIn READ fastOutSlowIn CONSTANT)

    // State layers: the opacity of the content colour laid over a hovered, focused or
    // pressed control.
    Q_PROPERTY(qreal hoverOpacity READ hoverOpacity CONSTANT)
    Q_PROPERTY(qreal focusOpacity READ focusOpacity CONSTANT)
    Q_PROPERTY(qreal pressedOpacity READ pressedOpacity CONSTANT)
    Q_PROPERTY(qreal draggedOpacity READ draggedOpacity CONSTANT)

    // The keyboard focus mark: a ring this wide, this far outside the focused control.
    Q_PROPERTY(int focusRingWidth READ focusRingWidth CONSTANT)
    Q_PROPERTY(int focusRingGap READ focusRingGap CONSTANT)

    // Sizes: icons (small, standard, large) and a device's icon circle; a button's height, the
    // least side of anything pressed, a chip's height; the app bar (a pushed page's, the
    // home page's), the bottom navigation bar, the side panel, the floating action button;
    // one- and two-line list rows; a divider's and an outline's thickness, a progress ring's
    // stroke.
    Q_PROPERTY(int iconSmall READ iconSmall CONSTANT)
    Q_PROPERTY(int iconMedium READ iconMedium CONSTANT)
    Q_PROPERTY(int iconLarge READ iconLarge CONSTANT)
    Q_PROPERTY(int avatarSize READ avatarSize CONSTANT)
    Q_PROPERTY(int controlHeight READ controlHeight CONSTANT)
    Q_PROPERTY(int touchTarget READ touchTarget CONSTANT)
    Q_PROPERTY(int chipHeight READ chipHeight CONSTANT)
    Q_PROPERTY(int appBarHeight READ appBarHeight CONSTANT)
    Q_PROPERTY(int appBarHeightLarge READ appBarHeightLarge CONSTANT)
    Q_PROPERTY(int navigationBarHeight READ navigationBarHeight CONSTANT)
    Q_PROPERTY(int sidePanelWidth READ sidePanelWidth CONSTANT)
    Q_PROPERTY(int fabSize READ fabSize CONSTANT)
    Q_PROPERTY(int listRowHeight READ listRowHeight CONSTANT)
    Q_PROPERTY(int listRowTwoLineHeight READ listRowTwoLineHeight CONSTANT)
    Q_PROPERTY(int dividerThickness READ dividerThickness CONSTANT)
    Q_PROPERTY(int outlineWidth READ outlineWidth CONSTANT)
    Q_PROPERTY(int progressStrokeWidth READ progressStrokeWidth CONSTANT)
public:
    // No default: Qt 6.4 would build a QML singleton of a default-constructible type itself
    // instead of calling create().
    explicit Theme(QObject* parent, FontSet fontSet = platformFontSet());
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
    static QColor success() { return QColor::fromRgba(0xFF4CAF50); }
    static QColor warning() { return QColor::fromRgba(0xFFFF9800); }
    static QColor danger() { return QColor::fromRgba(0xFFF44336); }

    // The font of a role of the type scale in the current language's family.
    QFont font(TypeRole role) const;
    QFont displayLarge() const { return font(TypeRole::DisplayLarge); }
    QFont displayMedium() const { return font(TypeRole::DisplayMedium); }
    QFont displaySmall() const { return font(TypeRole::DisplaySmall); }
    QFont headlineLarge() const { return font(TypeRole::HeadlineLarge); }
    QFont headlineMedium() const { return font(TypeRole::HeadlineMedium); }
    QFont headlineSmall() const { return font(TypeRole::HeadlineSmall); }
    QFont titleLarge() const { return font(TypeRole::TitleLarge); }
    QFont titleMedium() const { return font(TypeRole::TitleMedium); }
    QFont titleSmall() const { return font(TypeRole::TitleSmall); }
    QFont bodyLarge() const { return font(TypeRole::BodyLarge); }
    QFont bodyMedium() const { return font(TypeRole::BodyMedium); }
    QFont bodySmall() const { return font(TypeRole::BodySmall); }
    QFont labelLarge() const { return font(TypeRole::LabelLarge); }
    QFont labelMedium() const { return font(TypeRole::LabelMedium); }
    QFont labelSmall() const { return font(TypeRole::LabelSmall); }

    static constexpr int spacingXs() { return 4; }
    static constexpr int spacingS() { return 8; }
    static constexpr int spacingM() { return 12; }
    static constexpr int spacingL() { return 16; }
    static constexpr int spacingXl() { return 24; }
    static constexpr int spacingXxl() { return 32; }

    static constexpr int cornerExtraSmall() { return 4; }
    static constexpr int cornerSmall() { return 8; }
    static constexpr int cornerMedium() { return 12; }
    static constexpr int cornerLarge() { return 16; }
    static constexpr int cornerLargeIncreased() { return 20; }
    static constexpr int cornerSheet() { return 24; }
    static constexpr int cornerExtraLarge() { return 28; }
    static constexpr int cornerFull() { return 999; }
    static constexpr int cornerBadge() { return 10; }
    static constexpr int cornerSkeleton() { return 5; }
    static constexpr qreal codeBadgeLarge() { return 17.92; }
    static constexpr qreal codeBadgeSmall() { return 12.8; }

    static constexpr int durationShort2() { return 100; }
    static constexpr int durationShort3() { return 150; }
    static constexpr int durationShort4() { return 200; }
    static constexpr int durationMedium1() { return 250; }
    static constexpr int durationMedium2() { return 300; }
    static constexpr int durationMedium3() { return 350; }
    static constexpr int durationLong2() { return 500; }
    static constexpr int durationExtraLong1() { return 700; }
    static QVariantList easeOut() { return {0.0, 0.0, 0.58, 1.0, 1.0, 1.0}; }
    static QVariantList easeInOut() { return {0.42, 0.0, 0.58, 1.0, 1.0, 1.0}; }
    static QVariantList easeOutCubic() { return {0.215, 0.61, 0.355, 1.0, 1.0, 1.0}; }
    static QVariantList fastOutSlowIn() { return {0.4, 0.0, 0.2, 1.0, 1.0, 1.0}; }

    static constexpr qreal hoverOpacity() { return 0.08; }
    static constexpr qreal focusOpacity() { return 0.10; }
    static constexpr qreal pressedOpacity() { return 0.10; }
    static constexpr qreal draggedOpacity() { return 0.16; }

    static constexpr int focusRingWidth() { return 2; }
    static constexpr int focusRingGap() { return 3; }

    static constexpr int iconSmall() { return 20; }
    static constexpr int iconMedium() { return 24; }
    static constexpr int iconLarge() { return 28; }
    static constexpr int avatarSize() { return 40; }
    static constexpr int controlHeight() { return 40; }
    static constexpr int touchTarget() { return 48; }
    static constexpr int chipHeight() { return 32; }
    static constexpr int appBarHeight() { return 56; }
    static constexpr int appBarHeightLarge() { return 64; }
    static constexpr int navigationBarHeight() { return 80; }
    static constexpr int sidePanelWidth() { return 220; }
    static constexpr int fabSize() { return 56; }
    static constexpr int listRowHeight() { return 56; }
    static constexpr int listRowTwoLineHeight() { return 72; }
    static constexpr int dividerThickness() { return 1; }
    static constexpr int outlineWidth() { return 1; }
    static constexpr int progressStrokeWidth() { return 3; }

    // A colour at another opacity (its own alpha replaced).
    Q_INVOKABLE static QColor alpha(const QColor& color, qreal opacity);
    // A surface of this colour raised by `elevation` logical pixels: the surface tint laid
    // over it as Material 3 does, so raised cards read lighter in the dark theme.
    Q_INVOKABLE QColor elevated(const QColor& base, qreal elevation) const;

signals:
    // The colours are about to change; emitted (directly) while every view still shows the
    // old ones, so a window can keep a picture of itself to fade from.
    void aboutToChange();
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
    // The scheme is a function of the seed and the brightness alone: a setter that leaves
    // both as they were (the settings' every change reapplies the mode and the colour) keeps
    // the scheme instead of working it out again.
    bool m_built = false;
    FontSet m_fontSet;
    QString m_fontFamily;
    bool m_rightToLeft = false;
};

} // namespace tavrimex
