/*
 * Builds the file name and the resource URL of an icon from its font and code point; iconUrl()
 * leaves all checks to iconFile(), so both refuse the same input.
 */
#include "ui/icons/icon_names.h"

namespace tavrimex {

QString iconFile(QStringView font, char32_t codePoint) {
    if (font != kIconFontMaterial && font != kIconFontMaterialDesign && font != kIconFontApp) {
        return {};
    }
    if (codePoint == 0 || codePoint > kMaxIconCodePoint) {
        return {};
    }
    // Padding only lengthens: 0x41 becomes "0041", while 0xF0341 keeps its five digits.
    return font.toString() + QStringLiteral("_0x") +
           QString::number(codePoint, 16).toUpper().rightJustified(4, u'0') + QStringLiteral(".svg");
}

QUrl iconUrl(QStringView font, char32_t codePoint) {
    const QString file = iconFile(font, codePoint);
    return file.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc:/Tavrimex/Ui/icons/") + file);
}

} // namespace tavrimex
