/*
 * Checks the catalogue objects as callers use them: stable groups, the right language behind each
 * object, and parameters inserted literally. English can be constructed directly, while other
 * languages are loaded through a LanguageUnits object that must hold the language before an object
 * can be built from it. Each test that loads makes its own LanguageUnits, so what one test loaded
 * is not passed on to the next.
 */
#include "async_test.h"
#include "i18n/translation_factory.h"
#include "translations.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

// Runs the asynchronous load as a plain call. With the default empty rule the object's metadata
// carries no resolver, which a test below relies on.
std::unique_ptr<Translations> load(AppLocale locale, LanguageUnits& units, PluralRule rule = {}) {
    return test::runTask(loadTranslations(locale, units, std::move(rule)));
}

TEST(CatalogueStructure, GroupsAreCreatedOnceAndKept) {
    Translations en;
    const PowerTabTexts& powerTab = en.powerTab();
    // Compares addresses, not texts: callers may hold on to a group reference for as long as the
    // catalogue object lives.
    EXPECT_EQ(&powerTab, &en.powerTab());
    EXPECT_EQ(&powerTab.actions(), &en.powerTab().actions());
    EXPECT_EQ(&en.settingsTab().wakeOnLan().disabled(), &en.settingsTab().wakeOnLan().disabled());
    EXPECT_EQ(&en.root(), &en);

    // A fresh object has its own groups.
    Translations other;
    // Both objects are alive at this point, so equal addresses could only mean a shared group.
    EXPECT_NE(&other.powerTab(), &powerTab);
}

TEST(CatalogueStructure, EveryLanguageObjectNamesItsOwnLocaleAndReadsItsOwnTexts) {
    LanguageUnits units;
    for (AppLocale locale : AppLocaleUtils::locales()) {
        auto translations = load(locale, units);
        EXPECT_EQ(translations->meta().locale, locale) << languageTag(locale).toStdString();
        EXPECT_TRUE(translations->meta().overrides.isEmpty());
        EXPECT_FALSE(translations->meta().cardinalResolver);
        EXPECT_EQ(&translations->root(), translations.get());
        EXPECT_EQ(translations->appName(), QStringLiteral("Tavrimex"));
    }
    auto de = load(AppLocale::de, units);
    // The factory returns a base pointer; the cast proves that the object behind it is the German
    // class.
    EXPECT_NE(dynamic_cast<TranslationsDe*>(de.get()), nullptr);
    EXPECT_EQ(de->languageName(), QStringLiteral("Deutsch"));
    EXPECT_EQ(de->powerTab().actions().wake(), QStringLiteral("Aufwecken"));
    // Chinese and Japanese texts hold word joiners where a line may not break; the letters
    // are the catalogue's.
    EXPECT_EQ(load(AppLocale::zhHant, units)->powerTab().actions().wake().remove(QChar(0x2060)),
              QStringLiteral("喚醒"));
}

TEST(CatalogueStructure, DeviceTypeLabelsFollowTheDeviceTypeOrder) {
    Translations en;
    EXPECT_EQ(en.deviceTypeLabels(),
              (QStringList{"Android", "iOS", "Mac", "Windows", "Linux", "Unknown", "This Device"}));
    LanguageUnits units;
    // Index 6 is the last of the seven labels. value() returns an empty string when the list is
    // too short, so the check fails without reading out of range.
    EXPECT_EQ(load(AppLocale::de, units)->deviceTypeLabels().value(6), QStringLiteral("Dieses Gerät"));
}

TEST(CatalogueStructure, ParametersAreInsertedWithoutRereadingTheInsertedText) {
    // Filling one parameter after another would break this: the device name "{error}", once
    // inserted, would be replaced by the error text in the next step.
    Translations en;
    // Numbers in plain decimal digits, no grouping.
    EXPECT_EQ(en.powerActions().deletedCount(1234), QStringLiteral("(1234) Deleted permanently"));
    EXPECT_EQ(en.powerActions().deletedCount(-5), QStringLiteral("(-5) Deleted permanently"));
    // A device named like a placeholder (or a Qt arg marker) stays as it is.
    EXPECT_EQ(en.notifications().failed().wake(QStringLiteral("{error}"), QStringLiteral("%1 {device}")),
              QStringLiteral("Wake signal from {error} failed: %1 {device}"));
    EXPECT_EQ(en.powerActions().sent().wake(QStringLiteral("%1%2")),
              QStringLiteral("Wake signal sent to %1%2"));
    // A null string inserts nothing, and the text around it keeps its trailing space.
    EXPECT_EQ(en.aboutTab().version(QString()), QStringLiteral("Version: "));

    // The device name comes before the error in other word orders too.
    LanguageUnits units;
    const QString ja = load(AppLocale::ja, units)
                           ->notifications()
                           .failed()
                           .wake(QStringLiteral("{error}"), QStringLiteral("E"));
    // Needed before the order check, because indexOf() gives -1 for absent text and would pass as
    // smaller. The capital E cannot be confused with the letters of "{error}".
    EXPECT_TRUE(ja.contains(QStringLiteral("{error}")));
    EXPECT_LT(ja.indexOf(QStringLiteral("{error}")), ja.lastIndexOf(u'E'));
}

TEST(CatalogueStructure, AnAliasReadsTheTextOfItsCanonicalKey) {
    LanguageUnits units;
    for (AppLocale locale : {AppLocale::en, AppLocale::de, AppLocale::ja}) {
        auto t = load(locale, units);
        EXPECT_EQ(t->devicesTab().seenAs(), t->settingsTab().deviceNameHint())
            << languageTag(locale).toStdString();
        // Two empty texts would also be equal, so the alias must yield something.
        EXPECT_FALSE(t->devicesTab().seenAs().isEmpty());
    }
}

TEST(CatalogueStructure, BuildingAnUnloadedLanguageFails) {
    LanguageUnits units;
    // French cannot be built before it is loaded, whereas English needs no load. The object
    // returned by load() is dropped on purpose: what counts is that the same units now hold
    // French.
    EXPECT_THROW(buildTranslations(AppLocale::fr, units), LanguageUnitError);
    EXPECT_NE(buildTranslations(AppLocale::en, units), nullptr);
    load(AppLocale::fr, units);
    EXPECT_EQ(buildTranslations(AppLocale::fr, units)->meta().locale, AppLocale::fr);
}

TEST(CatalogueStructure, TheRuleAndOverridesGivenToTheConstructorStayInTheMetadata) {
    LanguageUnits units;
    QVariantMap overrides{{QStringLiteral("powerTab.title"), QStringLiteral("x")}};
    // The rule and overrides are passed explicitly here, the counterpart to the empty metadata
    // checked for each language above.
    auto t = test::runTask(loadTranslations(AppLocale::en, units, defaultPluralRule, overrides));
    EXPECT_EQ(t->meta().overrides, overrides);
    ASSERT_TRUE(t->meta().cardinalResolver);
    // Overrides are carried, never read by a text.
    EXPECT_EQ(t->powerTab().title(), Translations().powerTab().title());
}

} // namespace
} // namespace tavrimex
