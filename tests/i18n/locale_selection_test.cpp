/*
 * Checks how language tags turn into app languages. A stored tag is matched by itself, while a
 * device list is walked in order of preference until one entry names a supported language; English
 * is the result when nothing fits. Withdrawn language codes are replaced by their current ones
 * before a device entry is matched. The last test ties the tags written for the app's values back
 * to the same matching, so a stored choice reads back unchanged.
 */
#include "i18n/locale_matching.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

TEST(LocaleSelection, StoredTags) {
    struct Case {
        const char* tag;
        AppLocale expected;
    };
    // A whole tag wins over its language: "zh-Hant" finds its own value, but "zh-Hant-TW" equals
    // no value's tag, so just "zh" counts and gives zhHans. Letter case matters, as "DE" and
    // "de-at" show.
    const Case cases[] = {
        {"en", AppLocale::en},
        {"de", AppLocale::de},
        {"pt", AppLocale::pt},
        {"zh-Hans", AppLocale::zhHans},
        {"zh-Hant", AppLocale::zhHant},
        {"zh_Hant", AppLocale::zhHant},
        // A country, or Chinese without a script, takes the first value of the language.
        {"zh", AppLocale::zhHans},
        {"zh-TW", AppLocale::zhHans},
        {"zh-Hant-TW", AppLocale::zhHans},
        {"pt-BR", AppLocale::pt},
        {"de-AT", AppLocale::de},
        {"es-419", AppLocale::es},
        {"de-Latn", AppLocale::de},
        // Unsupported languages and malformed tags.
        {"sw", AppLocale::en},
        {"", AppLocale::en},
        {"DE", AppLocale::en},
        {"german", AppLocale::en},
        {"de-at", AppLocale::en},
        {"de-AT-x", AppLocale::en},
        {"de--AT", AppLocale::en},
        {"zh-Hant-TW-x", AppLocale::en},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchLocaleTag(QString::fromLatin1(c.tag)), c.expected) << c.tag;
    }
}

TEST(LocaleSelection, DeviceLists) {
    struct Case {
        QStringList preferred;
        AppLocale expected;
    };
    // Order decides between supported languages: "fr-CA" before "de" gives fr although only "de"
    // matches exactly.
    const Case cases[] = {
        {{"pt-BR"}, AppLocale::pt},
        {{"fr-CA", "de"}, AppLocale::fr},
        {{"sw", "de"}, AppLocale::de},       // an unsupported first choice is skipped
        {{"sw", "en", "de"}, AppLocale::en}, // an English locale decides
        {{"en-GB", "de"}, AppLocale::en},
        {{"zh-Hant-TW"}, AppLocale::zhHans},
        {{"zh-Hant"}, AppLocale::zhHant},
        {{"zh_Hans_CN"}, AppLocale::zhHans},
        {{"sw", "xx"}, AppLocale::en},
        {{}, AppLocale::en},
        // Withdrawn codes read as their current form.
        {{"in-ID"}, AppLocale::id},
        {{"in"}, AppLocale::id},
        {{"mo"}, AppLocale::ro},
        {{"iw-IL", "ja"}, AppLocale::ja}, // he is not an app language
        {{"ji", "jw", "ko"}, AppLocale::ko},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchDeviceLocales(c.preferred), c.expected) << c.preferred.join(u',').toStdString();
    }
}

TEST(LocaleSelection, CurrentLanguageCodes) {
    EXPECT_EQ(currentLanguageCode(QStringLiteral("iw")), QStringLiteral("he"));
    EXPECT_EQ(currentLanguageCode(QStringLiteral("jw")), QStringLiteral("jv"));
    EXPECT_EQ(currentLanguageCode(QStringLiteral("de")), QStringLiteral("de"));
}

TEST(LocaleSelection, TagsAndCodesOfTheValues) {
    EXPECT_EQ(AppLocaleUtils::locales().size(), 22);
    EXPECT_EQ(AppLocaleUtils::locales().last(), AppLocale::zhHant);
    EXPECT_EQ(languageTag(AppLocale::zhHant), QStringLiteral("zh-Hant"));
    EXPECT_EQ(languageTag(AppLocale::pt), QStringLiteral("pt"));
    EXPECT_EQ(shortCode(AppLocale::zhHans), QStringLiteral("ZH"));
    EXPECT_EQ(appLocaleText(AppLocale::zhHans), QStringLiteral("AppLocale.zhHans"));
    for (AppLocale locale : AppLocaleUtils::locales()) {
        // Every value must survive being written and read. Matching by language alone would bring
        // zhHant back as zhHans.
        EXPECT_EQ(appLocaleFromTag(languageTag(locale)), locale);
        EXPECT_EQ(matchLocaleTag(languageTag(locale)), locale);
    }
}

} // namespace
} // namespace tavrimex
