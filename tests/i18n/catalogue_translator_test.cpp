// The QTranslator bridge: id-based lookups answered from the current language of the
// locale settings, with a signal on every change that must re-read the texts.
#include "async_test.h"
#include "i18n/catalogue_translator.h"
#include "i18n/locale_settings.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

class NoDeviceLocales final : public DeviceLocaleSource {
public:
    QStringList preferredLocaleTags() const override { return {QStringLiteral("en-US")}; }
};

struct Fixture {
    LocaleSettings settings{std::make_unique<NoDeviceLocales>()};
    CatalogueTranslator translator{settings};
    Fixture() { QCoreApplication::installTranslator(&translator); }
    ~Fixture() { QCoreApplication::removeTranslator(&translator); }
};

TEST(CatalogueTranslator, AnswersIdLookupsInTheCurrentLanguage) {
    Fixture f;
    QSignalSpy changed(&f.translator, &CatalogueTranslator::textsChanged);
    EXPECT_EQ(qtTrId("powerTab.actions.wake"), QStringLiteral("Wake"));
    EXPECT_EQ(qtTrId("duration.minutes", 1), QStringLiteral("1 min"));
    EXPECT_EQ(qtTrId("powerTab.listHint"), f.settings.currentTranslations().powerTab().emptyHint());
    EXPECT_EQ(f.translator.currentLanguageTag(), QStringLiteral("en"));

    test::runTask(f.settings.applyLocale(AppLocale::de));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(qtTrId("powerTab.actions.wake"), QStringLiteral("Aufwecken"));
    EXPECT_EQ(qtTrId("deviceTypeLabels.6"), QStringLiteral("Dieses Gerät"));
    EXPECT_EQ(f.translator.currentLanguageTag(), QStringLiteral("de"));

    test::runTask(f.settings.applyLocale(AppLocale::pl));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(qtTrId("duration.minutes", 5), f.settings.currentTranslations().duration().minutes(5));
    EXPECT_EQ(qtTrId("duration.minutes", 2), f.settings.currentTranslations().duration().minutes(2));
    EXPECT_NE(qtTrId("duration.minutes", 2), qtTrId("duration.minutes", 5)) << "Polish few and many differ";

    // Choosing the current language again changes nothing.
    test::runTask(f.settings.applyLocale(AppLocale::pl));
    EXPECT_EQ(changed.count(), 2);
}

TEST(CatalogueTranslator, FollowsANewObjectOfTheCurrentLanguageOnly) {
    Fixture f;
    test::runTask(f.settings.applyLocale(AppLocale::de));
    QSignalSpy changed(&f.translator, &CatalogueTranslator::textsChanged);
    // A rule for another language leaves the current texts alone.
    test::runTask(f.settings.installPluralRule(AppLocale::fr, defaultPluralRule));
    EXPECT_EQ(changed.count(), 0);
    // A rule for the current language replaces its object: the texts are read again.
    test::runTask(f.settings.installPluralRule(
        AppLocale::de, [](int n, const PluralForms&) { return QStringLiteral("rule %1").arg(n); }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(qtTrId("duration.minutes", 3), QStringLiteral("rule 3"));
}

TEST(CatalogueTranslator, LeavesContextLookupsAndAnswersUnknownIdsWithThemselves) {
    Fixture f;
    // qsTr and the toolkit's own texts carry a context: not the catalogue's.
    EXPECT_TRUE(f.translator.translate("QPlatformTheme", "OK").isNull());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    EXPECT_TRUE(f.translator.translate(nullptr, nullptr).isNull());
    EXPECT_EQ(qtTrId("noSuchGroup.key"), QStringLiteral("noSuchGroup.key"));
    // Placeholders come back for the reader to fill.
    EXPECT_EQ(qtTrId("powerActions.pairedWith"), QStringLiteral("Paired with {device}"));
    EXPECT_FALSE(f.translator.isEmpty());
}

} // namespace
} // namespace tavrimex
