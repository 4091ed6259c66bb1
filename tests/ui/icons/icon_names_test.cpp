/*
 * Checks iconFile in two ways: on hand-picked fonts and code points with the name each must give,
 * and on the rows of icons.tsv in TAVRIMEX_ICONS_DIR. A pair with no icon must give an empty
 * string. The second test looks in the real directory, so a row without its SVG fails it too.
 */
#include "ui/icons/icon_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tavrimex {
namespace {

struct IconFileCase {
    const char* label;
    QStringView font;
    char32_t codePoint;
    const char* expected;
};

TEST(IconFile, NamesTheFileByFontAndCodePoint) {
    const IconFileCase cases[] = {
        {"four hex digits", u"MI", 0xE21A, "MI_0xE21A.svg"},
        {"five hex digits", u"MDI", 0xF0341, "MDI_0xF0341.svg"},
        {"app font", u"APP", 0xE904, "APP_0xE904.svg"},
        {"short code point padded to four digits", u"MI", 0x2A, "MI_0x002A.svg"},
        {"last Unicode code point", u"MDI", 0x10FFFF, "MDI_0x10FFFF.svg"},
        {"unknown font", u"FA", 0xE21A, ""},
        {"font name is case sensitive", u"mi", 0xE21A, ""},
        {"empty font", u"", 0xE21A, ""},
        {"code point zero", u"MI", 0, ""},
        {"past Unicode", u"MI", 0x110000, ""},
    };
    for (const IconFileCase& c : cases) {
        EXPECT_EQ(iconFile(c.font, c.codePoint), QString::fromLatin1(c.expected)) << c.label;
    }
}

// The helper and the committed files follow one rule: every table row's file exists under
// the name the helper gives.
TEST(IconFile, GivesTheNameOfEveryCommittedTableRow) {
    const QDir icons(QStringLiteral(TAVRIMEX_ICONS_DIR));
    QFile table(icons.filePath(QStringLiteral("icons.tsv")));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    // The first line is skipped unread, so a row placed there would go untested.
    table.readLine();
    int rows = 0;
    while (!table.atEnd()) {
        // readLine keeps the newline, so a row needs a tab after its font or the newline would
        // stay in fields[1].
        const QStringList fields = QString::fromUtf8(table.readLine()).split(u'\t');
        if (fields.size() < 2) {
            continue;
        }
        bool ok = false;
        // Drops the two-character prefix: 0xE21A leaves E21A, parsed in base 16.
        const uint codePoint = fields[0].mid(2).toUInt(&ok, 16);
        ASSERT_TRUE(ok) << fields[0].toStdString();
        const QString file = iconFile(fields[1], codePoint);
        EXPECT_TRUE(icons.exists(file))
            << fields[1].toStdString() << " " << fields[0].toStdString() << " -> " << file.toStdString();
        EXPECT_EQ(file, fields[1] + u'_' + fields[0] + QStringLiteral(".svg"));
        ++rows;
    }
    // Without this, a table with no usable row would pass.
    EXPECT_GT(rows, 0);
}

} // namespace
} // namespace tavrimex
