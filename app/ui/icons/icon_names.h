#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace tavrimex {

// The icon fonts the screens name glyphs from: the toolkit's Material icons, Material
// Design Icons, and the app's own font. The glyphs ship as SVG files, one per font and
// code point, so the screens need none of the fonts.
inline constexpr QStringView kIconFontMaterial = u"MI";
inline constexpr QStringView kIconFontMaterialDesign = u"MDI";
inline constexpr QStringView kIconFontApp = u"APP";

// The highest Unicode code point; anything above it names no glyph.
inline constexpr char32_t kMaxIconCodePoint = 0x10FFFF;

// The file name of a glyph in assets/icons: "<font>_0x<hex>.svg", the hex digits upper case
// and at least four of them ("MI", 0xE21A gives "MI_0xE21A.svg"; "MDI", 0xF0341 gives
// "MDI_0xF0341.svg"). The same rule names the files that scripts/fetch-icons.sh writes and
// that the icon check looks for. An unknown font, code point 0 or one past Unicode gives an
// empty string, which no file has.
QString iconFile(QStringView font, char32_t codePoint);

// Where the screens' QML module bundles that file ("qrc:/Tavrimex/Ui/icons/MI_0xE21A.svg"):
// what a view model hands a view as an icon's source. Empty where iconFile() is.
QUrl iconUrl(QStringView font, char32_t codePoint);

} // namespace tavrimex
