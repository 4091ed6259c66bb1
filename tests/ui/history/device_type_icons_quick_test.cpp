// The device-type icons in the app's window, offscreen: each type has a glyph of its own, the
// same one on a power tile, a devices row (and the nearby dialog and pairing page, which use
// the same icon), a history chip and the history details' device line.
#include "async_test.h"
#include "quick_test_support.h"

#include "core/records/device_type.h"
#include "ui/history/history_screens.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<QQuickItem> place(test::QuickWindowFixture& f, const QString& file,
                                  const QVariantMap& props) {
    QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/") + file));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.createWithInitialProperties(props)));
    EXPECT_TRUE(item) << file.toStdString() << ": " << component.errorString().toStdString();
    if (item) {
        item->setParentItem(f.window().contentItem());
    }
    return item;
}

// The icon file a source names ("icons/MI_0xE1C3.svg", or a tinted picture of it).
QString iconFileOf(const QUrl& source) {
    const QString path = source.path();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QCoro::Task<> keep(QCoro::Task<QVariant> task, std::optional<QVariant>* out) {
    *out = co_await task;
}

// Pins: every device type showed the one generic devices glyph everywhere.
TEST(DeviceTypeIconTest, EachTypeHasAGlyphOfItsOwnOnEveryScreenThatShowsIt) {
    test::QuickWindowFixture f;
    std::map<int, QString> glyphs;
    std::set<QString> distinct;
    for (int type = 0; type < kDeviceTypeCount; ++type) {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        auto icon = place(f, QStringLiteral("DevicesTypeIcon.qml"), {{QStringLiteral("deviceType"), type}});
        ASSERT_TRUE(icon);
        const QString file = iconFileOf(icon->property("source").toUrl());
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/Tavrimex/Ui/icons/") + file)) << file.toStdString();
        glyphs[type] = file;
        distinct.insert(file);

        auto tile =
            place(f, QStringLiteral("DeviceTile.qml"),
                  {{QStringLiteral("deviceType"), type}, {QStringLiteral("title"), QStringLiteral("Den")}});
        ASSERT_TRUE(tile);
        const QList<QQuickItem*> images = tile->findChildren<QQuickItem*>();
        bool tileShowsIt = false;
        for (QQuickItem* image : images) {
            if (image->inherits("QQuickImage") && image->objectName().isEmpty() &&
                iconFileOf(image->property("source").toUrl()) == file) {
                tileShowsIt = true;
            }
        }
        EXPECT_TRUE(tileShowsIt) << "the power tile of the type shows another glyph";

        auto chip = place(f, QStringLiteral("HistoryFilterChip.qml"),
                          {{QStringLiteral("label"), QStringLiteral("Den")},
                           {QStringLiteral("iconSource"), icon->property("source")}});
        ASSERT_TRUE(chip);
        EXPECT_TRUE(chip->property("hasIcon").toBool());
    }
    // One glyph per type, and this device's apart from the generic devices glyph of an entry
    // that has no type at all.
    EXPECT_EQ(distinct.size(), size_t(kDeviceTypeCount));
    EXPECT_EQ(distinct.count(QStringLiteral("MI_0xE1CB.svg")), 0u);

    // The details sheet's device line takes the entry's type glyph.
    const QVariantMap line{{QStringLiteral("kind"), QStringLiteral("device")},
                           {QStringLiteral("text"), QStringLiteral("Den • ↑ (Sent)")},
                           {QStringLiteral("iconFont"), QString()},
                           {QStringLiteral("iconCode"), 0u},
                           {QStringLiteral("deviceType"), int(DeviceType::mac)}};
    HistoryDetailsModel model(QVariantMap{{QStringLiteral("title"), QStringLiteral("Lock")},
                                          {QStringLiteral("result"), 0},
                                          {QStringLiteral("lines"), QVariantList{line}}});
    std::optional<QVariant> answer;
    keep(f.context().dialogs()->showView(QStringLiteral("HistoryDetailsSheet"), &model), &answer);
    QQuickItem* deviceLine = f.waitFor(QStringLiteral("historyDetail_device"));
    ASSERT_TRUE(deviceLine);
    QQuickItem* lineIcon = deviceLine->childItems().value(0);
    ASSERT_TRUE(lineIcon);
    EXPECT_EQ(iconFileOf(lineIcon->property("source").toUrl()).toStdString(),
              glyphs[int(DeviceType::mac)].toStdString());
    f.context().dialogs()->dismissAll();
}

} // namespace
