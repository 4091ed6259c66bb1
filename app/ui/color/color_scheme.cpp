/*
 * Gives the fields of ColorScheme names that can be looked up at run time. A constant table pairs
 * each role's name with a pointer to its member; colorRoles exposes the table for iteration, and
 * colorRole searches it and reads the member from the scheme it is given. The table holds no
 * colours, so one table serves every scheme.
 */
#include "ui/color/color_scheme.h"

#include <algorithm>
#include <array>

namespace tavrimex {
namespace {

// Produces the name and the member pointer from one token, so the two cannot disagree and a
// misspelt role does not compile.
#define TAVRIMEX_ROLE(role)                                                                                  \
    ColorRole {                                                                                              \
#role, &ColorScheme::role                                                                            \
    }

// A new field in ColorScheme needs an entry here at the matching position. The assertion below
// compares only the totals, so order and uniqueness depend on this list.
constexpr std::array kRoles{
    TAVRIMEX_ROLE(primary),
    TAVRIMEX_ROLE(onPrimary),
    TAVRIMEX_ROLE(primaryContainer),
    TAVRIMEX_ROLE(onPrimaryContainer),
    TAVRIMEX_ROLE(inversePrimary),
    TAVRIMEX_ROLE(primaryFixed),
    TAVRIMEX_ROLE(primaryFixedDim),
    TAVRIMEX_ROLE(onPrimaryFixed),
    TAVRIMEX_ROLE(onPrimaryFixedVariant),
    TAVRIMEX_ROLE(secondary),
    TAVRIMEX_ROLE(onSecondary),
    TAVRIMEX_ROLE(secondaryContainer),
    TAVRIMEX_ROLE(onSecondaryContainer),
    TAVRIMEX_ROLE(secondaryFixed),
    TAVRIMEX_ROLE(secondaryFixedDim),
    TAVRIMEX_ROLE(onSecondaryFixed),
    TAVRIMEX_ROLE(onSecondaryFixedVariant),
    TAVRIMEX_ROLE(tertiary),
    TAVRIMEX_ROLE(onTertiary),
    TAVRIMEX_ROLE(tertiaryContainer),
    TAVRIMEX_ROLE(onTertiaryContainer),
    TAVRIMEX_ROLE(tertiaryFixed),
    TAVRIMEX_ROLE(tertiaryFixedDim),
    TAVRIMEX_ROLE(onTertiaryFixed),
    TAVRIMEX_ROLE(onTertiaryFixedVariant),
    TAVRIMEX_ROLE(error),
    TAVRIMEX_ROLE(onError),
    TAVRIMEX_ROLE(errorContainer),
    TAVRIMEX_ROLE(onErrorContainer),
    TAVRIMEX_ROLE(background),
    TAVRIMEX_ROLE(onBackground),
    TAVRIMEX_ROLE(surface),
    TAVRIMEX_ROLE(onSurface),
    TAVRIMEX_ROLE(surfaceVariant),
    TAVRIMEX_ROLE(onSurfaceVariant),
    TAVRIMEX_ROLE(surfaceTint),
    TAVRIMEX_ROLE(surfaceDim),
    TAVRIMEX_ROLE(surfaceBright),
    TAVRIMEX_ROLE(surfaceContainerLowest),
    TAVRIMEX_ROLE(surfaceContainerLow),
    TAVRIMEX_ROLE(surfaceContainer),
    TAVRIMEX_ROLE(surfaceContainerHigh),
    TAVRIMEX_ROLE(surfaceContainerHighest),
    TAVRIMEX_ROLE(inverseSurface),
    TAVRIMEX_ROLE(inverseOnSurface),
    TAVRIMEX_ROLE(outline),
    TAVRIMEX_ROLE(outlineVariant),
    TAVRIMEX_ROLE(shadow),
    TAVRIMEX_ROLE(scrim),
};

#undef TAVRIMEX_ROLE

// A role forgotten in the table would be invisible to QML; the struct holds only roles.
static_assert(kRoles.size() * sizeof(Argb) == sizeof(ColorScheme));

} // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const ColorRole> colorRoles() {
    return kRoles;
}

std::optional<Argb> colorRole(const ColorScheme& scheme, std::string_view name) {
    // The comparison is exact and case-sensitive: "onPrimary" is found, "onprimary" gives nothing.
    const auto found = std::find_if(kRoles.begin(), kRoles.end(),
                                    [name](const ColorRole& role) { return role.name == name; });
    if (found == kRoles.end()) {
        return std::nullopt;
    }
    return scheme.*(found->member);
}

} // namespace tavrimex
