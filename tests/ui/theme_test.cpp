// The Theme view model: the seed, the effective brightness of each theme mode (with "system"
// following the platform while the app runs), the fonts by language and the type scale over
// them, the surface tint of raised surfaces, and UiContext keeping it in step with the stored
// settings.
#include "async_test.h"
#include "temp_settings_dir.h"

#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_store.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/app_locale.h"
#include "platform/this_platform.h"
#include "ui/color/theme_builder.h"
#include "ui/shared/theme.h"
#include "ui/shared/ui_context.h"
#include "ui/system_brightness.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSignalSpy>

#include <map>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

QColor roleColor(Argb seed, Brightness brightness, Argb ColorScheme::*role) {
    return QColor::fromRgba(ThemeBuilder(seed).scheme(brightness).*role);
}

TEST(ThemeTest, TheSeedIsTheCustomColourElseTheSystemAccentElseTheDefault) {
    const Argb accent = 0xFF1E88E5;
    const Argb custom = 0xFF43A047;
    Theme theme(nullptr);
    theme.setMode(AppThemeMode::light);
    EXPECT_EQ(theme.seed(), QColor::fromRgba(ThemeBuilder::kDefaultSeed));
    theme.setSystemAccent(accent);
    EXPECT_EQ(theme.seed(), QColor::fromRgba(accent));
    theme.setCustomColor(custom);
    EXPECT_EQ(theme.seed(), QColor::fromRgba(custom));
    // Every role comes from the scheme of that seed and brightness.
    EXPECT_EQ(theme.primary(), roleColor(custom, Brightness::Light, &ColorScheme::primary));
    EXPECT_EQ(theme.surfaceContainer(), roleColor(custom, Brightness::Light, &ColorScheme::surfaceContainer));
    EXPECT_EQ(theme.role(QStringLiteral("onErrorContainer")),
              roleColor(custom, Brightness::Light, &ColorScheme::onErrorContainer));
    EXPECT_FALSE(theme.role(QStringLiteral("notARole")).isValid());
}

TEST(ThemeTest, TheModeDecidesTheBrightnessAndSystemFollowsThePlatformWhileRunning) {
    Theme theme(nullptr);
    QSignalSpy darkChanged(&theme, &Theme::darkChanged);
    const struct {
        AppThemeMode mode;
        bool platformDark;
        bool dark;
    } rows[] = {
        {AppThemeMode::light, true, false},   {AppThemeMode::dark, false, true},
        {AppThemeMode::system, false, false}, {AppThemeMode::system, true, true},
        {AppThemeMode::system, false, false},
    };
    for (const auto& row : rows) {
        theme.setMode(row.mode);
        theme.setPlatformPrefersDark(row.platformDark);
        EXPECT_EQ(theme.isDark(), row.dark) << int(row.mode) << " " << row.platformDark;
        EXPECT_EQ(theme.surface(),
                  roleColor(ThemeBuilder::kDefaultSeed, row.dark ? Brightness::Dark : Brightness::Light,
                            &ColorScheme::surface));
    }
    // light -> dark -> light -> dark -> light: one signal per change of the outcome.
    EXPECT_EQ(darkChanged.count(), 4);
}

TEST(ThemeTest, TheFontFollowsTheLanguageAndArabicRunsRightToLeft) {
    const struct {
        AppLocale locale;
        const char* windows;
        const char* free;
        bool rtl;
    } rows[] = {
        {AppLocale::ja, "Yu Gothic UI", "Noto Sans CJK JP", false},
        {AppLocale::ko, "Malgun Gothic", "Noto Sans CJK KR", false},
        {AppLocale::zhHans, "Microsoft YaHei UI", "Noto Sans CJK SC", false},
        {AppLocale::zhHant, "Microsoft JhengHei UI", "Noto Sans CJK TC", false},
        {AppLocale::en, "Segoe UI Variable Display", "DejaVu Sans", false},
        {AppLocale::de, "Segoe UI Variable Display", "DejaVu Sans", false},
        {AppLocale::el, "Segoe UI Variable Display", "DejaVu Sans", false},
        {AppLocale::ru, "Segoe UI Variable Display", "DejaVu Sans", false},
        {AppLocale::ar, "Segoe UI Variable Display", "Noto Sans Arabic UI", true},
    };
    Theme windows(nullptr, FontSet::Windows);
    Theme free(nullptr, FontSet::Free);
    for (const auto& row : rows) {
        const std::string name = appLocaleName(row.locale).toStdString();
        windows.setLocale(row.locale);
        free.setLocale(row.locale);
        EXPECT_EQ(windows.fontFamily(), QString::fromLatin1(row.windows)) << name;
        EXPECT_EQ(free.fontFamily(), QString::fromLatin1(row.free)) << name;
        EXPECT_EQ(free.isRightToLeft(), row.rtl) << name;
    }
    EXPECT_EQ(platformFontSet(), usesWindowsUiFonts() ? FontSet::Windows : FontSet::Free);
}

TEST(ThemeTest, TheTypeScaleTakesTheLanguagesFamilyAndTellsWhenItChanges) {
    Theme theme(nullptr, FontSet::Windows);
    QSignalSpy fontChanged(&theme, &Theme::fontChanged);
    theme.setLocale(AppLocale::ja);
    EXPECT_EQ(fontChanged.count(), 1);
    const QFont title = theme.titleLarge();
    EXPECT_EQ(title.family(), QStringLiteral("Yu Gothic UI"));
    EXPECT_EQ(title.pixelSize(), 22);
    EXPECT_EQ(theme.labelSmall().weight(), QFont::Medium);
    EXPECT_EQ(theme.headlineMedium().pixelSize(), 28) << "the device tile's title size";
    // Between Simplified and Traditional Chinese only the family changes.
    theme.setLocale(AppLocale::zhHans);
    theme.setLocale(AppLocale::zhHant);
    EXPECT_EQ(fontChanged.count(), 3);
    EXPECT_EQ(theme.bodyMedium().family(), QStringLiteral("Microsoft JhengHei UI"));
}

// The image of a text drawn with a font, for telling glyph shapes apart.
QImage drawn(const QString& text, const QFont& font) {
    QImage image(64, 64, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// The families the Linux build asks for are installed by name (scripts/setup-debian.sh), so
// none of them is a fontconfig stand-in, and the Han characters take the shapes of the chosen
// language whatever the process locale says.
TEST(ThemeTest, TheFreeFamiliesAreInstalledAndDrawTheLanguagesHanShapes) {
    Theme theme(nullptr, FontSet::Free);
    for (AppLocale locale : AppLocaleUtils::locales()) {
        theme.setLocale(locale);
        const QFont font = theme.bodyLarge();
        EXPECT_EQ(QFontInfo(font).family(), theme.fontFamily()) << appLocaleName(locale).toStdString();
    }
    // 直 and 骨 are drawn differently in Chinese (mainland and Taiwan) and in Japanese.
    const QString han = QStringLiteral("直骨");
    QFont font = theme.bodyLarge();
    font.setPixelSize(24);
    std::map<AppLocale, QImage> images;
    for (AppLocale locale : {AppLocale::zhHans, AppLocale::zhHant, AppLocale::ja}) {
        font.setFamily(themeFontFamily(locale, FontSet::Free));
        images[locale] = drawn(han, font);
    }
    EXPECT_NE(images[AppLocale::zhHans], images[AppLocale::ja]);
    EXPECT_NE(images[AppLocale::zhHant], images[AppLocale::ja]);
    EXPECT_NE(images[AppLocale::zhHans], images[AppLocale::zhHant]);
    // Latin inside a Chinese line comes from the CJK family itself, not from a fallback.
    font.setFamily(themeFontFamily(AppLocale::zhHans, FontSet::Free));
    const QRawFont latin = QRawFont::fromFont(font, QFontDatabase::Latin);
    EXPECT_EQ(latin.familyName(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_TRUE(latin.supportsCharacter(u'x'));
}

TEST(ThemeTest, ARaisedSurfaceTakesTheTintOfTheElevationStepBelowIt) {
    const struct {
        qreal elevation;
        qreal opacity;
    } rows[] = {
        {0, 0}, {0.5, 0}, {1, 0.05}, {3, 0.08}, {5.9, 0.08}, {6, 0.11}, {8, 0.12}, {12, 0.14}, {40, 0.14},
    };
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(surfaceTintOpacity(row.elevation), row.opacity) << row.elevation;
    }

    Theme theme(nullptr);
    theme.setMode(AppThemeMode::dark);
    const QColor base = theme.secondaryContainer();
    const QColor tint = theme.surfaceTint();
    const QColor raised = theme.elevated(base, 3);
    // Qt.tint(base, tint at 8 %), channel by channel, to within one step of eight bits.
    EXPECT_NEAR(raised.red(), base.red() * 0.92 + tint.red() * 0.08, 1);
    EXPECT_NEAR(raised.green(), base.green() * 0.92 + tint.green() * 0.08, 1);
    EXPECT_NEAR(raised.blue(), base.blue() * 0.92 + tint.blue() * 0.08, 1);
    EXPECT_EQ(theme.elevated(base, 0), base);
    EXPECT_NEAR(Theme::alpha(base, 0.3).alphaF(), 0.3, 0.001);
    EXPECT_EQ(Theme::alpha(base, 0.3).rgb(), base.rgb());
}

class UiContextThemeTest : public test::SettingsDirTest {};

TEST_F(UiContextThemeTest, TheThemeFollowsTheStoredModeColourAndThePlatform) {
    StartupValues values;
    values.persistence = PersistenceService(std::make_shared<SettingsStore>(settingsDir.path()), false);
    values.dynamicColors = QVariant::fromValue(quint32(0xFF1E88E5));
    ProviderContainer container(std::move(values));
    SystemBrightness platform(false);
    UiContext::Deps deps;
    deps.container = &container;
    deps.brightness = &platform;
    UiContext ui(std::move(deps));
    Theme& theme = *ui.theme();

    // No stored colour: the system accent is the seed.
    EXPECT_EQ(theme.seed(), QColor::fromRgba(0xFF1E88E5));
    EXPECT_FALSE(theme.isDark());
    platform.setPrefersDark(true);
    EXPECT_TRUE(theme.isDark()) << "system follows the platform's change while running";

    test::runTask(container.settings().setThemeMode(AppThemeMode::light));
    EXPECT_FALSE(theme.isDark());
    platform.setPrefersDark(false);
    platform.setPrefersDark(true);
    EXPECT_FALSE(theme.isDark()) << "a fixed mode ignores the platform";

    test::runTask(container.settings().setPrimaryColor(ArgbColor{0xFF43A047}));
    EXPECT_EQ(theme.seed(), QColor::fromRgba(0xFF43A047));
    test::runTask(container.settings().setPrimaryColor(std::nullopt));
    EXPECT_EQ(theme.seed(), QColor::fromRgba(0xFF1E88E5));
}

} // namespace
