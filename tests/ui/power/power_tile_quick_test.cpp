// The power sheet's action tile in a window, offscreen: its label breaks between words only
// (and at a soft hyphen of the catalogue), shrinking where a piece is wider than the tile but
// never below the smallest label size, and a Japanese or Chinese label keeps its
// size and breaks between characters, never leaving one alone on a line.
#include "async_test.h"
#include "quick_test_support.h"

#include "core/records/power_action.h"
#include "i18n/app_locale.h"
#include "i18n/translation_factory.h"
#include "ui/shared/theme.h"
#include "ui/shared/ui_context.h"

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// A tile of the sheet in a 420 px window: four to a row of 404 (the sheet's 8 px insets),
// 8 apart, so 95 wide; and the widest tile of a three-column row, for comparison.
constexpr double kNarrowTile = (420 - 2 * 8 - 3 * 8) / 4.0;
// A tile a little wider, as a window between the two sizes gives it.
constexpr double kMiddleTile = 110;

QQuickItem* labelOf(QQuickItem* tile) {
    for (QQuickItem* child : tile->findChildren<QQuickItem*>()) {
        if (child->objectName() == QLatin1String("powerActionLabel")) {
            return child;
        }
    }
    return nullptr;
}

TEST(PowerActionTileTest, LabelsBreakBetweenWordsAndShrinkWhereAWordIsWiderThanTheTile) {
    test::QuickWindowFixture f;
    QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/PowerActionTile.qml")));
    const struct {
        AppLocale locale;
        bool breaksBetweenCharacters;
    } languages[] = {
        {AppLocale::en, false}, {AppLocale::ar, false}, {AppLocale::cs, false}, {AppLocale::de, false},
        {AppLocale::el, false}, {AppLocale::es, false}, {AppLocale::fi, false}, {AppLocale::fr, false},
        {AppLocale::id, false}, {AppLocale::it, false}, {AppLocale::nl, false}, {AppLocale::pl, false},
        {AppLocale::pt, false}, {AppLocale::ro, false}, {AppLocale::ru, false}, {AppLocale::sv, false},
        {AppLocale::tr, false}, {AppLocale::uk, false}, {AppLocale::ja, true},  {AppLocale::zhHans, true}};
    bool shrankOne = false;
    for (const auto& language : languages) {
        f.context().theme()->setLocale(language.locale);
        LanguageUnits units;
        const auto texts = test::runTask(loadTranslations(language.locale, units));
        ASSERT_TRUE(texts);
        for (PowerAction action : kAllPowerActions) {
            for (const double tileWidth : {kNarrowTile, kMiddleTile}) {
                const QString label =
                    texts->text(QStringLiteral("powerTab.actions.") + powerActionName(action));
                SCOPED_TRACE(::testing::Message()
                             << label.toStdString() << " in a tile " << tileWidth << " wide");
                std::unique_ptr<QObject> object(
                    component.createWithInitialProperties({{QStringLiteral("label"), label}}));
                ASSERT_TRUE(object) << component.errorString().toStdString();
                auto* tile = qobject_cast<QQuickItem*>(object.get());
                tile->setParentItem(f.window().contentItem());
                tile->setSize(QSizeF(tileWidth, 120));
                test::runLoopFor(10ms);
                QQuickItem* text = labelOf(tile);
                ASSERT_TRUE(text);
                const double width = text->width();
                const QFont font = text->property("font").value<QFont>();
                const QFontMetricsF metrics(font);
                EXPECT_FALSE(text->property("truncated").toBool());
                EXPECT_LE(text->property("contentWidth").toReal(), width + 0.5);
                if (language.breaksBetweenCharacters) {
                    // Breaks between the characters leave the size alone, and no line is left
                    // with one character: a label too long for one line is drawn in lines of
                    // about equal length, each fitting the tile.
                    EXPECT_EQ(font.pixelSize(), f.context().theme()->labelLarge().pixelSize());
                    const QStringList lines = text->property("text").toString().split(u'\n');
                    EXPECT_EQ(lines.join(QString()), label);
                    EXPECT_EQ(text->property("lineCount").toInt(), lines.size());
                    for (const QString& line : lines) {
                        EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString();
                        if (lines.size() > 1) {
                            EXPECT_GE(line.size(), 2) << "a character alone on its line";
                        }
                    }
                    continue;
                }
                // Every word fits a line whole at the size the label is drawn with, or breaks
                // only at its soft hyphens, each piece with its hyphen fitting a line; so no
                // line ends inside a piece, and the label has no more lines than pieces. It is
                // never drawn smaller than the type scale's smallest label.
                // A piece before a soft hyphen keeps it (drawn as a hyphen when broken there).
                const QStringList pieces = label.split(
                    QRegularExpression(QStringLiteral("\\s+|(?<=\\x{00AD})")), Qt::SkipEmptyParts);
                for (QString piece : pieces) {
                    piece.replace(QChar(0x00AD), QLatin1Char('-'));
                    EXPECT_LE(metrics.horizontalAdvance(piece), width + 0.5)
                        << piece.toStdString() << " at " << font.pixelSize() << " px";
                }
                EXPECT_LE(text->property("lineCount").toInt(), pieces.size());
                EXPECT_GE(font.pixelSize(), f.context().theme()->labelSmall().pixelSize());
                shrankOne = shrankOne || font.pixelSize() < f.context().theme()->labelLarge().pixelSize();
            }
        }
    }
    EXPECT_TRUE(shrankOne) << "no label needed to shrink: the tile is not narrow enough to test it";
}

QQuickItem* named(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->findChildren<QQuickItem*>()) {
        if (child->objectName() == name) {
            return child;
        }
    }
    return nullptr;
}

// Pins: the action tile's background faded over 200 ms while its icon and label jumped to
// their new colours.
TEST(PowerActionTileTest, BackgroundIconAndLabelChangeColourTogether) {
    test::QuickWindowFixture f;
    QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/PowerActionTile.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("label"), QStringLiteral("Lock")}, {QStringLiteral("available"), true}}));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* tile = qobject_cast<QQuickItem*>(object.get());
    tile->setParentItem(f.window().contentItem());
    tile->setSize(QSizeF(110, 120));
    test::runLoopFor(300ms);
    QQuickItem* label = labelOf(tile);
    QQuickItem* icon = nullptr;
    for (QQuickItem* child : tile->findChildren<QQuickItem*>()) {
        if (child->inherits("QQuickIconImage")) {
            icon = child;
        }
    }
    ASSERT_TRUE(label && icon);
    const auto colours = [&] {
        return std::array<QColor, 3>{tile->property("color").value<QColor>(),
                                     icon->property("color").value<QColor>(),
                                     label->property("color").value<QColor>()};
    };
    const auto before = colours();
    tile->setProperty("available", false);
    test::runLoopFor(60ms);
    const auto during = colours();
    test::runLoopFor(400ms);
    const auto after = colours();
    const char* parts[] = {"background", "icon", "label"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(parts[i]);
        EXPECT_NE(before[i], after[i]);
        EXPECT_NE(during[i], before[i]) << "it had not started";
        EXPECT_NE(during[i], after[i]) << "it changed at once";
    }
}

// Pins: the placeholder's badge bar stood right after its title bar, not at the row's end
// where a tile's badge stands.
TEST(DevicePlaceholderTest, TheBadgeBarStandsAtTheRowsEnd) {
    test::QuickWindowFixture f;
    QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/DevicePlaceholder.qml")));
    for (const qreal width : {500.0, 340.0}) {
        SCOPED_TRACE(width);
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        auto* placeholder = qobject_cast<QQuickItem*>(object.get());
        placeholder->setParentItem(f.window().contentItem());
        placeholder->setWidth(width);
        test::runLoopFor(20ms);
        QQuickItem* badge = named(placeholder, QStringLiteral("placeholderBadgeBar"));
        QQuickItem* title = named(placeholder, QStringLiteral("placeholderTitleBar"));
        ASSERT_TRUE(badge && title);
        const QRectF badgeRect = badge->mapRectToItem(placeholder, badge->boundingRect());
        const QRectF titleRect = title->mapRectToItem(placeholder, title->boundingRect());
        EXPECT_NEAR(badgeRect.right(), width - 16, 0.5);
        EXPECT_LT(titleRect.right(), badgeRect.left()) << "the bars overlap";
    }
}

// The power tab's tiles and the devices tab's rows draw a device with the same glyph.
TEST(DeviceGlyphTest, ThePowerTileAndTheDevicesRowsShowOneGlyph) {
    test::QuickWindowFixture f;
    QQmlComponent tileComponent(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/DeviceTile.qml")));
    QQmlComponent iconComponent(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/DevicesTypeIcon.qml")));
    std::unique_ptr<QObject> tile(tileComponent.create());
    std::unique_ptr<QObject> icon(iconComponent.create());
    ASSERT_TRUE(tile) << tileComponent.errorString().toStdString();
    ASSERT_TRUE(icon) << iconComponent.errorString().toStdString();
    const QUrl glyph = icon->property("source").toUrl();
    EXPECT_FALSE(glyph.isEmpty());
    EXPECT_EQ(tile->property("typeIcon").toUrl(), glyph);
}

// The mark after an unpaired peer's name is explained where it shows: resting the pointer on
// such a tile shows what it means; a paired device's tile shows no such tip.
TEST(DeviceGlyphTest, AnUnpairedTileExplainsItsMarkOnHover) {
    test::QuickWindowFixture f;
    QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/DeviceTile.qml")));
    const auto tipShown = [&f] {
        for (QQuickItem* item : f.allItems()) {
            if (!item->inherits("QQuickText") || !item->isVisible()) {
                continue;
            }
            const QString text = item->property("text").toString();
            if (text == QLatin1String("* Not paired") || text == QLatin1String("powerTab.unpairedHint")) {
                return true;
            }
        }
        return false;
    };
    for (const bool unpaired : {true, false}) {
        SCOPED_TRACE(unpaired ? "unpaired" : "paired");
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("title"), unpaired ? QStringLiteral("Desk *") : QStringLiteral("Desk")},
             {QStringLiteral("unpaired"), unpaired}}));
        ASSERT_TRUE(object) << component.errorString().toStdString();
        auto* tile = qobject_cast<QQuickItem*>(object.get());
        tile->setParentItem(f.window().contentItem());
        tile->setSize(QSizeF(300, 120));
        test::runLoopFor(20ms);
        QTest::mouseMove(&f.window(), QPoint(150, 60));
        EXPECT_EQ(test::runLoopUntil(tipShown, 3s), unpaired);
        // Away from the tile, the window's one tooltip goes before the next tile is tried.
        QTest::mouseMove(&f.window(), QPoint(2, 2));
        object.reset();
        EXPECT_TRUE(test::runLoopUntil([&] { return !tipShown(); }, 3s));
    }
}

} // namespace
