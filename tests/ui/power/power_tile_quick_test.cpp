// The power sheet's action tile in a window, offscreen: its label breaks between words only,
// shrinking where a word is wider than the tile, and a Japanese label keeps its size and
// breaks between characters.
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
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// A tile of the sheet in a 420 px window: four to a row of 404 (the sheet's 8 px insets),
// 8 apart, so 95 wide; and the widest tile of a three-column row, for comparison.
constexpr double kNarrowTile = (420 - 2 * 8 - 3 * 8) / 4.0;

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
    } languages[] = {{AppLocale::de, false}, {AppLocale::el, false}, {AppLocale::ja, true}};
    bool shrankOne = false;
    for (const auto& language : languages) {
        f.context().theme()->setLocale(language.locale);
        LanguageUnits units;
        const auto texts = test::runTask(loadTranslations(language.locale, units));
        ASSERT_TRUE(texts);
        for (PowerAction action : kAllPowerActions) {
            const QString label = texts->text(QStringLiteral("powerTab.actions.") + powerActionName(action));
            SCOPED_TRACE(label.toStdString());
            std::unique_ptr<QObject> object(
                component.createWithInitialProperties({{QStringLiteral("label"), label}}));
            ASSERT_TRUE(object) << component.errorString().toStdString();
            auto* tile = qobject_cast<QQuickItem*>(object.get());
            tile->setParentItem(f.window().contentItem());
            tile->setSize(QSizeF(kNarrowTile, 120));
            test::runLoopFor(10ms);
            QQuickItem* text = labelOf(tile);
            ASSERT_TRUE(text);
            const double width = text->width();
            const QFont font = text->property("font").value<QFont>();
            const QFontMetricsF metrics(font);
            EXPECT_FALSE(text->property("truncated").toBool());
            EXPECT_LE(text->property("contentWidth").toReal(), width + 0.5);
            if (language.breaksBetweenCharacters) {
                // Breaks between the characters leave the size alone.
                EXPECT_EQ(font.pixelSize(), f.context().theme()->labelLarge().pixelSize());
                continue;
            }
            // Every word fits a line whole at the size the label is drawn with, so no line
            // ends inside one; and the label has no more lines than words.
            const QStringList words =
                label.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            for (const QString& word : words) {
                EXPECT_LE(metrics.horizontalAdvance(word), width + 0.5)
                    << word.toStdString() << " at " << font.pixelSize() << " px";
            }
            EXPECT_LE(text->property("lineCount").toInt(), words.size());
            shrankOne = shrankOne || font.pixelSize() < f.context().theme()->labelLarge().pixelSize();
        }
    }
    EXPECT_TRUE(shrankOne) << "no label needed to shrink: the tile is not narrow enough to test it";
}

} // namespace
