// A language change reaches QML without a reload: bindings that read qsTrId are evaluated
// again once the engine is told to retranslate.
#include "async_test.h"
#include "i18n/catalogue_translator.h"
#include "i18n/key_lookup.h"
#include "i18n/locale_settings.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace tavrimex {
namespace {

class EnglishDevice final : public DeviceLocaleSource {
public:
    QStringList preferredLocaleTags() const override { return {QStringLiteral("en-US")}; }
};

// Fills placeholders from QML with the same one-pass rule as C++.
class TextsHelper final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString fill(const QString& text, const QVariantMap& args) const {
        return fillPlaceholders(text, args);
    }
};

const char kLabels[] = R"(
import QtQuick
Item {
    property alias wake: wakeLabel.text
    property alias minutes: minutesLabel.text
    property alias paired: pairedLabel.text
    property int count: 5
    Text { id: wakeLabel; text: qsTrId("powerTab.actions.wake") }
    Text { id: minutesLabel; text: qsTrId("duration.minutes", count) }
    Text { id: pairedLabel; text: texts.fill(qsTrId("powerActions.pairedWith"), {device: "{error}"}) }
}
)";

TEST(CatalogueQml, LanguageSwitchReevaluatesBoundLabels) {
    LocaleSettings settings(std::make_unique<EnglishDevice>());
    CatalogueTranslator translator(settings);
    QCoreApplication::installTranslator(&translator);

    QQmlEngine engine;
    TextsHelper texts;
    engine.rootContext()->setContextProperty(QStringLiteral("texts"), &texts);
    QObject::connect(&translator, &CatalogueTranslator::textsChanged, &engine, &QQmlEngine::retranslate);

    QQmlComponent component(&engine);
    component.setData(kLabels, QUrl(QStringLiteral("qrc:/catalogue_qml_test/Labels.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("wake").toString(), QStringLiteral("Wake"));
    EXPECT_EQ(root->property("minutes").toString(), QStringLiteral("5 min"));
    EXPECT_EQ(root->property("paired").toString(), QStringLiteral("Paired with {error}"));

    test::runTask(settings.applyLocale(AppLocale::de));
    EXPECT_EQ(root->property("wake").toString(), QStringLiteral("Aufwecken"));
    EXPECT_EQ(root->property("minutes").toString(), settings.currentTranslations().duration().minutes(5));
    EXPECT_EQ(root->property("paired").toString(),
              settings.currentTranslations().powerActions().pairedWith(QStringLiteral("{error}")));

    // A binding's own inputs still work after the switch: the plural follows its count.
    root->setProperty("count", 1);
    EXPECT_EQ(root->property("minutes").toString(), settings.currentTranslations().duration().minutes(1));

    test::runTask(settings.applyLocale(AppLocale::ja));
    EXPECT_EQ(root->property("wake").toString(), settings.currentTranslations().powerTab().actions().wake());
    EXPECT_NE(root->property("wake").toString(), QStringLiteral("Aufwecken"));

    root.reset();
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
} // namespace tavrimex

// Qt Quick items need a GUI application; the offscreen platform stands in for a display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "catalogue_qml_test.moc"
