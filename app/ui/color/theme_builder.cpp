/*
 * Turns one seed colour into complete light and dark schemes. The constructor derives six tonal
 * palettes from the seed and a fixed neutral key; a table then says for each role which palette it
 * reads and at which tone in either brightness, and schemeFromPalettes walks that table to fill a
 * scheme. Brightness changes nothing but the tones, so both schemes draw on the same palettes. A
 * scheme is computed afresh on each call, not cached.
 */
#include "ui/color/theme_builder.h"

#include <array>

namespace tavrimex {
namespace {

using Palette = TonalPalette CorePalettes::*;

// One row of the table: the scheme field to write, the palette field to read and the tone for each
// brightness. Both fields are pointers to members, so a row names a place in whichever ColorScheme
// or CorePalettes it is applied to, not one object's data, and the table can be constexpr. Give
// each role exactly one row: a later row for the same role would overwrite the earlier one.
struct ToneRule {
    Argb ColorScheme::*role;
    Palette palette;
    double light;
    double dark;
};

constexpr Palette kPrimary = &CorePalettes::primary;
constexpr Palette kSecondary = &CorePalettes::secondary;
constexpr Palette kTertiary = &CorePalettes::tertiary;
constexpr Palette kError = &CorePalettes::error;
constexpr Palette kNeutral = &CorePalettes::neutral;
constexpr Palette kNeutralVariant = &CorePalettes::neutralVariant;

// Material 3's baseline tones. Each "on" role sits at least 50 tones from its background role,
// which keeps text at a contrast ratio of 4.5 or more whatever the hue.
constexpr std::array kToneRules{
    ToneRule{&ColorScheme::primary, kPrimary, 40, 80},
    ToneRule{&ColorScheme::onPrimary, kPrimary, 100, 20},
    ToneRule{&ColorScheme::primaryContainer, kPrimary, 90, 30},
    ToneRule{&ColorScheme::onPrimaryContainer, kPrimary, 10, 90},
    ToneRule{&ColorScheme::inversePrimary, kPrimary, 80, 40},
    ToneRule{&ColorScheme::primaryFixed, kPrimary, 90, 90},
    ToneRule{&ColorScheme::primaryFixedDim, kPrimary, 80, 80},
    ToneRule{&ColorScheme::onPrimaryFixed, kPrimary, 10, 10},
    ToneRule{&ColorScheme::onPrimaryFixedVariant, kPrimary, 30, 30},

    ToneRule{&ColorScheme::secondary, kSecondary, 40, 80},
    ToneRule{&ColorScheme::onSecondary, kSecondary, 100, 20},
    ToneRule{&ColorScheme::secondaryContainer, kSecondary, 90, 30},
    ToneRule{&ColorScheme::onSecondaryContainer, kSecondary, 10, 90},
    ToneRule{&ColorScheme::secondaryFixed, kSecondary, 90, 90},
    ToneRule{&ColorScheme::secondaryFixedDim, kSecondary, 80, 80},
    ToneRule{&ColorScheme::onSecondaryFixed, kSecondary, 10, 10},
    ToneRule{&ColorScheme::onSecondaryFixedVariant, kSecondary, 30, 30},

    ToneRule{&ColorScheme::tertiary, kTertiary, 40, 80},
    ToneRule{&ColorScheme::onTertiary, kTertiary, 100, 20},
    ToneRule{&ColorScheme::tertiaryContainer, kTertiary, 90, 30},
    ToneRule{&ColorScheme::onTertiaryContainer, kTertiary, 10, 90},
    ToneRule{&ColorScheme::tertiaryFixed, kTertiary, 90, 90},
    ToneRule{&ColorScheme::tertiaryFixedDim, kTertiary, 80, 80},
    ToneRule{&ColorScheme::onTertiaryFixed, kTertiary, 10, 10},
    ToneRule{&ColorScheme::onTertiaryFixedVariant, kTertiary, 30, 30},

    ToneRule{&ColorScheme::error, kError, 40, 80},
    ToneRule{&ColorScheme::onError, kError, 100, 20},
    ToneRule{&ColorScheme::errorContainer, kError, 90, 30},
    ToneRule{&ColorScheme::onErrorContainer, kError, 10, 90},

    ToneRule{&ColorScheme::background, kNeutral, 99, 10},
    ToneRule{&ColorScheme::onBackground, kNeutral, 10, 90},
    ToneRule{&ColorScheme::surface, kNeutral, 99, 10},
    ToneRule{&ColorScheme::onSurface, kNeutral, 10, 90},
    ToneRule{&ColorScheme::surfaceVariant, kNeutralVariant, 90, 30},
    ToneRule{&ColorScheme::onSurfaceVariant, kNeutralVariant, 30, 80},
    ToneRule{&ColorScheme::surfaceTint, kPrimary, 40, 80},
    ToneRule{&ColorScheme::surfaceDim, kNeutral, 87, 6},
    ToneRule{&ColorScheme::surfaceBright, kNeutral, 98, 24},
    ToneRule{&ColorScheme::surfaceContainerLowest, kNeutral, 100, 4},
    ToneRule{&ColorScheme::surfaceContainerLow, kNeutral, 96, 10},
    ToneRule{&ColorScheme::surfaceContainer, kNeutral, 94, 12},
    ToneRule{&ColorScheme::surfaceContainerHigh, kNeutral, 92, 17},
    ToneRule{&ColorScheme::surfaceContainerHighest, kNeutral, 90, 22},
    ToneRule{&ColorScheme::inverseSurface, kNeutral, 20, 90},
    ToneRule{&ColorScheme::inverseOnSurface, kNeutral, 95, 20},

    ToneRule{&ColorScheme::outline, kNeutralVariant, 50, 60},
    ToneRule{&ColorScheme::outlineVariant, kNeutralVariant, 80, 30},
    ToneRule{&ColorScheme::shadow, kNeutral, 0, 0},
    ToneRule{&ColorScheme::scrim, kNeutral, 0, 0},
};

// A role missing here would stay transparent black.
static_assert(kToneRules.size() * sizeof(Argb) == sizeof(ColorScheme));

} // namespace

ColorScheme schemeFromPalettes(const CorePalettes& palettes, Brightness brightness) {
    ColorScheme scheme;
    for (const ToneRule& rule : kToneRules) {
        const double tone = brightness == Brightness::Light ? rule.light : rule.dark;
        // The outer parentheses are needed because a member call binds tighter than .*. For
        // onPrimary in dark this reads palettes.primary at tone 20 and writes scheme.onPrimary.
        scheme.*(rule.role) = (palettes.*(rule.palette)).tone(tone);
    }
    return scheme;
}

// A colour that is present wins whatever its value: a custom 0 (transparent black) still counts as
// a choice and does not fall through to the accent.
Argb ThemeBuilder::seedColor(std::optional<Argb> custom, std::optional<Argb> systemAccent) {
    return custom.value_or(systemAccent.value_or(kDefaultSeed));
}

// The seed is kept as given, but the schemes need not contain it: the primary palette takes its
// hue and chroma, not its tone, and a dull seed is raised to that palette's minimum chroma.
ThemeBuilder::ThemeBuilder(Argb seed)
    : m_seed(seed), m_palettes(CorePalettes::fromKeyColors(seed, kNeutralKey, kNeutralKey)) {}

} // namespace tavrimex
