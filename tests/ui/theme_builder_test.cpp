/*
 * Checks the colour code in three layers: the conversion between an ARGB value and hue, chroma and
 * tone, the tonal palettes, and the finished light and dark schemes. Most tests read expected
 * values from one JSON file, loaded on first use and shared by the whole run; the others check
 * properties that need no reference, such as round trips, limits and precedence. Scheme roles must
 * match exactly, while palette tones and solved colours go through a tally that tolerates a few
 * one-unit differences. Colours are mostly compared as hex text, so that a failure prints
 * something readable.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "ui/color/hct.h"
#include "ui/color/theme_builder.h"

namespace tavrimex {
namespace {

// Reference values from @material/material-color-utilities 0.4.0, written by
// scripts/theme/make_theme_goldens.mjs.
const QJsonObject& goldens() {
    // Runs once, on the first call. If the file can't be opened, the failure lands on the test
    // that asked first, and the empty object is kept for the later ones.
    static const QJsonObject root = [] {
        QFile file(QStringLiteral(THEME_GOLDENS_PATH));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << THEME_GOLDENS_PATH;
            return QJsonObject();
        }
        // Text that doesn't parse gives a null document, whose object is empty, so it looks to
        // callers like a file without entries.
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return root;
}

// Colours must be stored as hex strings. A missing key or a JSON number becomes an empty string
// here, which fails the parse: the check reports it and the caller carries on with 0.
Argb argbOf(const QJsonValue& value) {
    bool ok = false;
    const Argb argb = value.toString().toUInt(&ok, 16);
    EXPECT_TRUE(ok) << value.toString().toStdString();
    return argb;
}

// Pads to eight digits so that a zero alpha stays visible: 0x00E64A19 prints in full, not as
// E64A19. The prefix is added after the upper-casing, which keeps its x small; the literals in the
// tests rely on that form.
std::string hex(Argb argb) {
    return "0x" + QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper().toStdString();
}

// The largest difference in any one channel, alpha included. 0xFF102030 against 0xFF112E30 differs
// by 1 in red and 14 in green, so the result is 14.
int channelDistance(Argb first, Argb second) {
    const auto distance = [](int a, int b) { return a > b ? a - b : b - a; };
    return std::max({distance(colorspace::redOf(first), colorspace::redOf(second)),
                     distance(colorspace::greenOf(first), colorspace::greenOf(second)),
                     distance(colorspace::blueOf(first), colorspace::blueOf(second)),
                     distance(static_cast<int>(first >> 24), static_cast<int>(second >> 24))});
}

// The reference ends its search for a luminance at a tolerance, where this solver goes on to
// the limit of a double: a channel that falls a hair from a half can round the other way. Such
// flips are rare and one unit; an error in the model would move many colours, or by more.
class RoundingTally {
public:
    // Judges the size of a single difference at once; how many there may be is judged when the
    // tally goes out of scope.
    void check(Argb actual, Argb expected, const std::string& what) {
        ++m_total;
        if (actual == expected) {
            return;
        }
        // Counted before the size is checked, so a difference of more than one unit fails by
        // itself and also uses up the allowance.
        ++m_flipped;
        EXPECT_LE(channelDistance(actual, expected), 1)
            << what << ": " << hex(actual) << " vs " << hex(expected);
    }
    // The verdict on the whole run, so a tally has to outlive the loop it counts for. EXPECT is
    // needed because the ASSERT macros can't be used in a destructor. The first check keeps a test
    // from passing when the reference list was empty.
    ~RoundingTally() {
        EXPECT_GT(m_total, 0);
        // At most one colour in a hundred may differ. Multiplying avoids integer division: of 303
        // colours 3 may differ (300 <= 303), but 4 may not (400 > 303).
        EXPECT_LE(m_flipped * 100, m_total)
            << m_flipped << " of " << m_total << " colours differ by one unit";
    }

private:
    int m_total = 0;
    int m_flipped = 0;
};

TEST(ThemeBuilderTest, GoldensCoverThreeSeedsAndEveryRole) {
    const QJsonArray schemes = goldens().value(QStringLiteral("schemes")).toArray();
    ASSERT_EQ(schemes.size(), 3);
    std::set<std::string> roleNames;
    for (const ColorRole& role : colorRoles()) {
        // A set would swallow a repeated name and still equal the reference's names, so duplicates
        // are caught at the insert.
        EXPECT_TRUE(roleNames.insert(std::string(role.name)).second) << "role listed twice: " << role.name;
    }
    for (const QJsonValue& entry : schemes) {
        for (const char* brightness : {"light", "dark"}) {
            std::set<std::string> goldenNames;
            for (const QString& key : entry.toObject().value(QLatin1String(brightness)).toObject().keys()) {
                goldenNames.insert(key.toStdString());
            }
            // Equality works both ways: a role missing from the reference fails, and so does one
            // that only the reference has. A missing brightness yields no keys and fails too.
            EXPECT_EQ(goldenNames, roleNames)
                << entry.toObject().value(QStringLiteral("seed")).toString().toStdString();
        }
    }
}

// Every role of every reference scheme, exactly: no rounding flip falls on a role's tone.
TEST(ThemeBuilderTest, SchemesMatchTheReferenceForEveryRole) {
    for (const QJsonValue& entry : goldens().value(QStringLiteral("schemes")).toArray()) {
        const Argb seed = argbOf(entry.toObject().value(QStringLiteral("seed")));
        const ThemeBuilder builder(seed);
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            const QString key =
                brightness == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark");
            const QJsonObject expected = entry.toObject().value(key).toObject();
            const ColorScheme scheme = builder.scheme(brightness);
            for (const ColorRole& role : colorRoles()) {
                // Each role carries its name, which is the key in the JSON, and a pointer to its
                // member in the scheme, so a newly listed role is compared without a change here.
                EXPECT_EQ(hex(scheme.*(role.member)), hex(argbOf(expected.value(QLatin1String(role.name)))))
                    << "seed " << hex(seed) << ' ' << key.toStdString() << ' ' << role.name;
            }
        }
    }
}

TEST(ThemeBuilderTest, PaletteTonesMatchTheReferenceAtEveryTone) {
    RoundingTally tally;
    for (const QJsonValue& value : goldens().value(QStringLiteral("palettes")).toArray()) {
        const QJsonObject palette = value.toObject();
        const TonalPalette tonal(palette.value(QStringLiteral("hue")).toDouble(),
                                 palette.value(QStringLiteral("chroma")).toDouble());
        const QJsonArray tones = palette.value(QStringLiteral("tones")).toArray();
        // The index in the array is the tone itself, 0 to 100 inclusive, so the length must be
        // right before the loop indexes it.
        ASSERT_EQ(tones.size(), 101);
        for (int tone = 0; tone <= 100; ++tone) {
            tally.check(tonal.tone(tone), argbOf(tones.at(tone)),
                        palette.value(QStringLiteral("name")).toString().toStdString() + " tone " +
                            std::to_string(tone));
        }
    }
}

// The key colour rules: the reference's palettes for the default seed have these hues and chromas.
TEST(ThemeBuilderTest, PalettesDeriveFromTheSeedAndWhite) {
    // A local copy, because the builder is a temporary and the table below keeps pointers into
    // these palettes.
    const CorePalettes palettes = ThemeBuilder(ThemeBuilder::kDefaultSeed).palettes();
    const std::pair<const char*, const TonalPalette*> derived[] = {
        {"seedPrimary", &palettes.primary},  {"seedTertiary", &palettes.tertiary},
        {"whiteNeutral", &palettes.neutral}, {"whiteNeutralVariant", &palettes.neutralVariant},
        {"error", &palettes.error},
    };
    const QJsonArray references = goldens().value(QStringLiteral("palettes")).toArray();
    for (const auto& [name, palette] : derived) {
        // The name is copied into the lambda since C++17 doesn't let a structured binding be
        // captured directly.
        const auto found =
            std::find_if(references.begin(), references.end(), [name = name](const QJsonValue& v) {
                return v.toObject().value(QStringLiteral("name")).toString() == QLatin1String(name);
            });
        // Has to stop the test: the lines below dereference the iterator.
        ASSERT_NE(found, references.end()) << name;
        EXPECT_NEAR(palette->hue(), found->toObject().value(QStringLiteral("hue")).toDouble(), 1e-9) << name;
        EXPECT_NEAR(palette->chroma(), found->toObject().value(QStringLiteral("chroma")).toDouble(), 1e-9)
            << name;
    }
}

TEST(HctTest, FromArgbMatchesTheReference) {
    for (const QJsonValue& value : goldens().value(QStringLiteral("toHct")).toArray()) {
        const QJsonObject entry = value.toObject();
        const Argb argb = argbOf(entry.value(QStringLiteral("argb")));
        const Hct hct = Hct::fromArgb(argb);
        const double chroma = entry.value(QStringLiteral("chroma")).toDouble();
        // The hue of a grey is the direction of a vanishing vector: only meaningful with chroma.
        if (chroma > 1.0) {
            EXPECT_NEAR(hct.hue(), entry.value(QStringLiteral("hue")).toDouble(), 1e-6) << hex(argb);
        }
        EXPECT_NEAR(hct.chroma(), chroma, 1e-6) << hex(argb);
        EXPECT_NEAR(hct.tone(), entry.value(QStringLiteral("tone")).toDouble(), 1e-6) << hex(argb);
        // Converting back must give the very same colour, greys included, whatever their hue came
        // out as.
        EXPECT_EQ(hex(hct.toArgb()), hex(argb));
    }
}

// In gamut the hue and tone are met; beyond it the chroma is clipped to the gamut's edge.
TEST(HctTest, SolverMatchesTheReferenceAcrossHuesChromasAndTones) {
    const QJsonArray grid = goldens().value(QStringLiteral("fromHct")).toArray();
    RoundingTally tally;
    for (const QJsonValue& value : grid) {
        const QJsonObject entry = value.toObject();
        const double hue = entry.value(QStringLiteral("hue")).toDouble();
        const double chroma = entry.value(QStringLiteral("chroma")).toDouble();
        const double tone = entry.value(QStringLiteral("tone")).toDouble();
        tally.check(Hct::from(hue, chroma, tone).toArgb(), argbOf(entry.value(QStringLiteral("argb"))),
                    "hue " + std::to_string(hue) + " chroma " + std::to_string(chroma) + " tone " +
                        std::to_string(tone));
    }
}

// Every sRGB colour is its own HCT: solving for its hue, chroma and tone gives it back.
TEST(HctTest, RoundTripsEverySampledSrgbColour) {
    int failures = 0;
    // Steps of 15 land on both 0 and 255, so black, white and the pure primaries are among the 18
    // x 18 x 18 = 5832 colours.
    for (int red = 0; red < 256; red += 15) {
        for (int green = 0; green < 256; green += 15) {
            for (int blue = 0; blue < 256; blue += 15) {
                const Argb argb = colorspace::argbFromRgb(red, green, blue);
                const Hct hct = Hct::fromArgb(argb);
                const Argb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb();
                // The counter moves only on a mismatch. The first ten are printed and the rest
                // just counted, so a broken solver doesn't flood the log.
                if (back != argb && ++failures <= 10) {
                    ADD_FAILURE() << hex(argb) << " came back as " << hex(back);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(HctTest, ToneExtremesAreBlackAndWhiteAndToneIsKept) {
    for (double hue = 0; hue < 360; hue += 15) {
        for (const double chroma : {0.0, 16.0, 48.0, 200.0}) {
            EXPECT_EQ(hex(Hct::from(hue, chroma, 0).toArgb()), "0xFF000000") << hue << ' ' << chroma;
            EXPECT_EQ(hex(Hct::from(hue, chroma, 100).toArgb()), "0xFFFFFFFF") << hue << ' ' << chroma;
            double previousTone = 0;
            for (double tone = 5; tone < 100; tone += 5) {
                const Hct hct = Hct::from(hue, chroma, tone);
                // 8-bit rounding moves L* by well under one unit.
                EXPECT_NEAR(hct.tone(), tone, 0.5) << hue << ' ' << chroma << ' ' << tone;
                // Tones five apart must stay in order after rounding; the tolerance above checks
                // each one only by itself.
                EXPECT_GT(hct.tone(), previousTone);
                if (chroma == 0.0) {
                    // No chroma asked for: a grey (which CAM16 itself sees as faintly blue).
                    const Argb argb = hct.toArgb();
                    EXPECT_EQ(colorspace::redOf(argb), colorspace::greenOf(argb)) << hue << ' ' << tone;
                    EXPECT_EQ(colorspace::greenOf(argb), colorspace::blueOf(argb)) << hue << ' ' << tone;
                } else {
                    // Only an upper bound, since a chroma such as 200 may be clipped far below the
                    // request. The extra unit leaves room for rounding to eight bits.
                    EXPECT_LE(hct.chroma(), chroma + 1.0) << hue << ' ' << chroma << ' ' << tone;
                }
                previousTone = hct.tone();
            }
        }
    }
    // Values no colour has still give one: the grey of the tone, black for no tone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A hue or chroma that isn't finite drops the colour but keeps the tone, so both cases equal
    // the plain grey of tone 50.
    EXPECT_EQ(Hct::from(nan, 40, 50).toArgb(), Hct::from(0, 0, 50).toArgb());
    EXPECT_EQ(Hct::from(30, infinity, 50).toArgb(), Hct::from(0, 0, 50).toArgb());
    EXPECT_EQ(hex(Hct::from(30, 40, nan).toArgb()), "0xFF000000");
    EXPECT_EQ(hex(Hct::from(30, 40, -5).toArgb()), "0xFF000000");
    EXPECT_EQ(hex(Hct::from(30, 40, 120).toArgb()), "0xFFFFFFFF");
    // Hues beyond a turn and below zero name the same colours.
    EXPECT_EQ(Hct::from(34.0 + 720.0, 60, 50).toArgb(), Hct::from(34.0, 60, 50).toArgb());
    // -326 + 360 = 34, and 34 + 720 above is two full turns further on.
    EXPECT_EQ(Hct::from(-326.0, 60, 50).toArgb(), Hct::from(34.0, 60, 50).toArgb());
}

TEST(ThemeBuilderTest, SeedIsTheCustomColourElseTheSystemAccentElseTheDefault) {
    struct Case {
        const char* name;
        std::optional<Argb> custom;
        std::optional<Argb> system;
        Argb seed;
    };
    // Columns are the custom colour, the system accent and the expected seed. The default is
    // written out as a literal, so changing the constant in the builder fails here.
    const Case cases[] = {
        {"custom wins", 0xFF1E88E5, 0xFF00FF00, 0xFF1E88E5},
        {"system without custom", std::nullopt, 0xFF00FF00, 0xFF00FF00},
        {"neither", std::nullopt, std::nullopt, 0xFFE64A19},
        {"custom without system", 0xFF123456, std::nullopt, 0xFF123456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(ThemeBuilder::seedColor(c.custom, c.system)), hex(c.seed)) << c.name;
    }
}

// A stored colour may carry any alpha; the schemes are opaque either way.
TEST(ThemeBuilderTest, SeedAlphaIsIgnoredAndEveryRoleIsOpaque) {
    const ThemeBuilder opaque(0xFFE64A19);
    const ThemeBuilder transparent(0x00E64A19);
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const ColorScheme scheme = transparent.scheme(brightness);
        // The two seeds differ only in their alpha byte, so equal schemes show that it has no
        // influence.
        EXPECT_EQ(scheme, opaque.scheme(brightness));
        for (const ColorRole& role : colorRoles()) {
            EXPECT_EQ(scheme.*(role.member) >> 24, 0xFFu) << role.name;
        }
    }
    // Without this, a builder that ignored the brightness would pass the loop above.
    EXPECT_NE(opaque.scheme(Brightness::Light), opaque.scheme(Brightness::Dark));
}

TEST(ColorSchemeTest, RolesAreFoundByTheirMaterialNamesOnly) {
    const ColorScheme scheme = ThemeBuilder(ThemeBuilder::kDefaultSeed).scheme(Brightness::Dark);
    // The lookup gives an optional, and an empty one equals no colour, so this also proves that
    // the role was found.
    EXPECT_EQ(colorRole(scheme, "primary"), scheme.primary);
    EXPECT_EQ(colorRole(scheme, "onPrimaryContainer"), scheme.onPrimaryContainer);
    EXPECT_EQ(colorRole(scheme, "surfaceContainerHigh"), scheme.surfaceContainerHigh);
    EXPECT_EQ(colorRole(scheme, "scrim"), scheme.scrim);
    // Near misses: nothing at all, wrong case, another spelling style, a trailing space, and a
    // longer name that begins with a real one. The match must be exact, without trimming or
    // prefixes.
    for (const char* unknown : {"", "Primary", "on_primary", "primary ", "surfaceContainerHigher"}) {
        EXPECT_EQ(colorRole(scheme, unknown), std::nullopt) << '"' << unknown << '"';
    }
}

} // namespace
} // namespace tavrimex
