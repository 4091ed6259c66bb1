#pragma once

#include <optional>

#include "ui/color/color_scheme.h"
#include "ui/color/tonal_palette.h"

namespace tavrimex {

enum class Brightness { Light, Dark };

// The standard Material 3 tone of every role, taken from the given palettes.
ColorScheme schemeFromPalettes(const CorePalettes& palettes, Brightness brightness);

// Builds the app's light and dark colour schemes from one seed colour. The seed is the key
// colour of the primary palette (secondary and tertiary follow from it); both neutral palettes
// are keyed on white instead, so that surfaces and outlines stay the same cool grey whatever
// the accent. The seed's alpha is ignored.
class ThemeBuilder {
public:
    // The app's own accent, used when neither the user nor the system gives one.
    static constexpr Argb kDefaultSeed = 0xFFE64A19;
    static constexpr Argb kNeutralKey = 0xFFFFFFFF;

    // The user's accent colour, else the system's, else the default.
    static Argb seedColor(std::optional<Argb> custom, std::optional<Argb> systemAccent);

    explicit ThemeBuilder(Argb seed);

    Argb seed() const { return m_seed; }
    const CorePalettes& palettes() const { return m_palettes; }
    ColorScheme scheme(Brightness brightness) const { return schemeFromPalettes(m_palettes, brightness); }

private:
    Argb m_seed;
    CorePalettes m_palettes;
};

} // namespace tavrimex
