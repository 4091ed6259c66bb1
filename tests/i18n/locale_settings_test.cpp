#include "async_test.h"
#include "i18n/locale_settings.h"
#include "i18n/plural_rules.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;

class FakeDeviceLocales final : public DeviceLocaleSource {
public:
    FakeDeviceLocales(QStringList* tags, std::function<void()>* report) : m_tags(tags), m_report(report) {}
    QStringList preferredLocaleTags() const override { return *m_tags; }
    void watchChanges(std::function<void()> changed) override { *m_report = std::move(changed); }

private:
    QStringList* m_tags;
    std::function<void()>* m_report;
};

// Units whose load can be held open or made to fail.
class ControlledUnits final : public LanguageUnits {
public:
    std::set<AppLocale> failing;
    bool hold = false;
    int loads = 0;
    bool released = false;

protected:
    QCoro::Task<> loadUnit(AppLocale locale) override {
        ++loads;
        // A held load stays under way until the test releases it (bounded by the test's loop).
        while (hold && !released) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(1);
            co_await tick;
        }
        co_await LanguageUnits::loadUnit(locale);
        if (failing.count(locale)) {
            throw LanguageUnitError("unit missing");
        }
    }
};

struct Fixture {
    QStringList device{"en-US"};
    // What the platform calls when it reports new preferred locales.
    std::function<void()> report;
    ControlledUnits* units = new ControlledUnits;
    LocaleSettings settings{std::make_unique<FakeDeviceLocales>(&device, &report),
                            std::unique_ptr<LanguageUnits>(units)};
};

TEST(LocaleSettings, StartsWithEnglishOnly) {
    Fixture f;
    EXPECT_TRUE(f.settings.isLoaded(AppLocale::en));
    EXPECT_FALSE(f.settings.isLoaded(AppLocale::de));
    EXPECT_FALSE(f.settings.currentLocale());
    EXPECT_EQ(f.settings.currentTranslations().meta().locale, AppLocale::en);
    EXPECT_EQ(f.settings.deviceTypeLabel(6), QStringLiteral("This Device"));
}

TEST(LocaleSettings, DeviceLanguageIsFollowedUntilALanguageIsChosen) {
    Fixture f;
    f.device = {"pt-BR"};
    int changed = 0;
    QObject::connect(&f.settings, &LocaleSettings::currentLocaleChanged, [&changed] { ++changed; });
    test::runTask(f.settings.useDeviceLocale());
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::pt);
    EXPECT_TRUE(f.settings.followsDevice());
    EXPECT_EQ(f.settings.currentTranslations().meta().locale, AppLocale::pt);
    EXPECT_EQ(changed, 1);

    // A change of the device language is followed.
    f.device = {"sw", "de-CH"};
    test::runTask(f.settings.followDeviceLocaleChange());
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::de);
    EXPECT_EQ(f.settings.currentTranslations().powerTab().actions().wake(), QStringLiteral("Aufwecken"));

    // Choosing a language stops following.
    test::runTask(f.settings.applyLocale(AppLocale::en));
    EXPECT_FALSE(f.settings.followsDevice());
    f.device = {"ja"};
    test::runTask(f.settings.followDeviceLocaleChange());
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::en);
    // Earlier languages stay loaded.
    EXPECT_TRUE(f.settings.isLoaded(AppLocale::pt));
}

// Regression: nothing called followDeviceLocaleChange, so "System" kept the language of the
// start until the next one.
TEST(LocaleSettings, ThePlatformsReportOfANewLanguageIsFollowedWhileFollowingTheDevice) {
    Fixture f;
    ASSERT_TRUE(f.report) << "the settings listen to their source";
    test::runTask(f.settings.useDeviceLocale());
    std::vector<AppLocale> changes;
    QObject::connect(&f.settings, &LocaleSettings::currentLocaleChanged,
                     [&changes](AppLocale locale) { changes.push_back(locale); });

    f.device = {"de-DE"};
    f.report();
    ASSERT_TRUE(test::runLoopUntil([&] { return f.settings.currentLocale() == AppLocale::de; }, 5s));
    EXPECT_EQ(f.settings.currentTranslations().powerTab().actions().wake(), QStringLiteral("Aufwecken"));
    EXPECT_TRUE(f.settings.followsDevice());
    EXPECT_EQ(changes, std::vector<AppLocale>{AppLocale::de})
        << "every screen is told, as for a choice in the app";

    // A language that fails to load keeps the current one.
    f.units->failing = {AppLocale::ko};
    f.device = {"ko-KR"};
    f.report();
    test::runLoopFor(50ms);
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::de);

    // A language of the user's choice is kept.
    test::runTask(f.settings.applyLocale(AppLocale::fr));
    f.device = {"ja-JP"};
    f.report();
    test::runLoopFor(50ms);
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::fr);
}

// The Windows build's report: Qt sends the application object a locale change when it sees the
// user change the display language.
TEST(SystemDeviceLocales, ALocaleChangeSentToTheApplicationIsAReport) {
    auto source = systemDeviceLocales();
    int reports = 0;
    source->watchChanges([&reports] { ++reports; });
    QEvent toApp(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &toApp);
    EXPECT_EQ(reports, 1);
    QObject other;
    QEvent toOther(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&other, &toOther);
    QEvent unrelated(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &unrelated);
    EXPECT_EQ(reports, 1) << "only the application's own locale change counts";
    source.reset();
    QEvent afterwards(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &afterwards);
    EXPECT_EQ(reports, 1);
}

TEST(LocaleSettings, StoredTagsAndChineseScripts) {
    Fixture f;
    test::runTask(f.settings.setLocaleRaw(QStringLiteral("zh-Hant")));
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::zhHant);
    EXPECT_FALSE(f.settings.followsDevice());
    test::runTask(f.settings.setLocaleRaw(QStringLiteral("klingon")));
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::en);
    f.device = {"zh-Hant-TW"};
    test::runTask(f.settings.useDeviceLocale());
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::zhHans);
}

TEST(LocaleSettings, ASecondLoadOfALoadingLanguageReturnsAtOnce) {
    Fixture f;
    f.units->hold = true;
    bool firstDone = false;
    auto first = [&]() -> QCoro::Task<> {
        co_await f.settings.loadLocale(AppLocale::fr);
        firstDone = true;
    };
    // Release the held load from a timer so the second call runs while it is under way.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(f.settings.isLoading(AppLocale::fr));
        bool secondDone = false;
        auto second = [&]() -> QCoro::Task<> {
            co_await f.settings.loadLocale(AppLocale::fr);
            secondDone = true;
        };
        second();
        EXPECT_TRUE(secondDone); // completed synchronously, without waiting
        EXPECT_FALSE(f.settings.isLoaded(AppLocale::fr));
        f.units->released = true;
    });
    first();
    ASSERT_TRUE(test::runLoopUntil([&] { return firstDone; }, 5s));
    EXPECT_TRUE(f.settings.isLoaded(AppLocale::fr));
    EXPECT_FALSE(f.settings.isLoading(AppLocale::fr));
    EXPECT_EQ(f.units->loads, 1);
}

TEST(LocaleSettings, AFailedLoadStoresNothingAndKeepsTheCurrentLanguage) {
    Fixture f;
    test::runTask(f.settings.applyLocale(AppLocale::de));
    f.units->failing = {AppLocale::ko};
    EXPECT_THROW(test::runTask(f.settings.applyLocale(AppLocale::ko)), LanguageUnitError);
    EXPECT_FALSE(f.settings.isLoaded(AppLocale::ko));
    EXPECT_FALSE(f.settings.isLoading(AppLocale::ko));
    EXPECT_EQ(f.settings.currentLocale(), AppLocale::de);
}

TEST(LocaleSettings, LoadAllLocalesLoadsEveryLanguage) {
    Fixture f;
    EXPECT_EQ(f.settings.languageNameOf(AppLocale::ja), QString());
    test::runTask(f.settings.loadAllLocales());
    for (AppLocale locale : AppLocaleUtils::locales()) {
        EXPECT_TRUE(f.settings.isLoaded(locale)) << languageTag(locale).toStdString();
    }
    // Without the word joiners that keep Chinese and Japanese names whole on a line.
    EXPECT_EQ(f.settings.languageNameOf(AppLocale::ja).remove(QChar(0x2060)), QStringLiteral("日本語"));
    EXPECT_EQ(f.settings.languageNameOf(AppLocale::zhHant).remove(QChar(0x2060)), QStringLiteral("繁體中文"));
}

TEST(LocaleSettings, StartUpInstallsTheDefaultRuleForFourteenLanguages) {
    Fixture f;
    test::runTask(f.settings.applyLocale(AppLocale::pl));
    const Translations* before = f.settings.loadedTranslations(AppLocale::pl);
    const QString title = before->powerTab().title();
    test::runTask(f.settings.installDefaultPluralRules());
    int withRule = 0;
    for (AppLocale locale : AppLocaleUtils::locales()) {
        const Translations* t = f.settings.loadedTranslations(locale);
        if (keepsBuiltinPluralRule(locale)) {
            EXPECT_TRUE(!t || !t->meta().cardinalResolver) << languageTag(locale).toStdString();
        } else {
            ASSERT_NE(t, nullptr) << languageTag(locale).toStdString();
            ASSERT_TRUE(t->meta().cardinalResolver) << languageTag(locale).toStdString();
            EXPECT_EQ(t->meta().locale, locale);
            // The default rule: zero for 0, one for 1, other for every other count, whatever
            // the language's own categories would say (two, few, many, one for 21).
            const PluralForms forms{QStringLiteral("zero"), QStringLiteral("one"),  QStringLiteral("two"),
                                    QStringLiteral("few"),  QStringLiteral("many"), QStringLiteral("other")};
            QStringList picked;
            for (const int n : {0, 1, 2, 3, 5, 11, 21, 22, 101, 1000}) {
                picked.push_back(t->meta().cardinalResolver(n, forms));
            }
            EXPECT_EQ(picked, (QStringList{QStringLiteral("zero"), QStringLiteral("one")} +
                               QStringList(8, QStringLiteral("other"))))
                << languageTag(locale).toStdString();
            ++withRule;
        }
    }
    EXPECT_EQ(withRule, 14);
    // The replaced object is new, and a reference taken before stays readable.
    EXPECT_NE(f.settings.loadedTranslations(AppLocale::pl), before);
    EXPECT_EQ(before->powerTab().title(), title);
    EXPECT_EQ(&f.settings.currentTranslations(), f.settings.loadedTranslations(AppLocale::pl));
}

TEST(LocaleSettings, InstallingARuleWaitsForALoadUnderWay) {
    Fixture f;
    f.units->hold = true;
    bool loaded = false;
    auto load = [&]() -> QCoro::Task<> {
        co_await f.settings.loadLocale(AppLocale::tr);
        loaded = true;
    };
    bool installed = false;
    // Lives for the whole test: the suspended coroutine reads its captures through it.
    auto install = [&]() -> QCoro::Task<> {
        co_await f.settings.installPluralRule(AppLocale::tr, defaultPluralRule);
        installed = true;
    };
    QTimer::singleShot(0, [&] {
        install();
        EXPECT_FALSE(installed);
        f.units->released = true;
    });
    load();
    ASSERT_TRUE(test::runLoopUntil([&] { return loaded && installed; }, 5s));
    ASSERT_NE(f.settings.loadedTranslations(AppLocale::tr), nullptr);
    EXPECT_TRUE(f.settings.loadedTranslations(AppLocale::tr)->meta().cardinalResolver);
}

TEST(LocaleSettings, SupportedLocalesCarryLanguageAndScript) {
    const QList<QLocale> locales = LocaleSettings::supportedLocales();
    ASSERT_EQ(locales.size(), 22);
    EXPECT_EQ(locales[3].language(), QLocale::German);
    EXPECT_EQ(locales[20].script(), QLocale::SimplifiedHanScript);
    EXPECT_EQ(locales[21].script(), QLocale::TraditionalHanScript);
}

// The app quits while a language loads: the load step's own wait ends after the units are gone.
// The load then fails without touching them, and the settings it was for end theirs quietly
// (nobody is left to tell).
TEST(LocaleSettings, ALoadOutlivedByItsOwnerEndsWithoutTouchingIt) {
    auto units = std::make_unique<LanguageUnits>();
    QCoro::Task<> load = units->load(AppLocale::de);
    units.reset();
    EXPECT_THROW(test::runTask(std::move(load)), LanguageUnitError);

    QStringList device{"en-US"};
    std::function<void()> report;
    auto settings = std::make_unique<LocaleSettings>(std::make_unique<FakeDeviceLocales>(&device, &report),
                                                     std::make_unique<LanguageUnits>());
    bool ended = false;
    bool threw = false;
    QCoro::Task<> apply = [](QCoro::Task<> task, bool* ended, bool* threw) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            *threw = true;
        }
        *ended = true;
    }(settings->applyLocale(AppLocale::de), &ended, &threw);
    settings.reset();
    EXPECT_TRUE(test::runLoopUntil([&] { return ended; }, 2s));
    EXPECT_FALSE(threw);
}

} // namespace
} // namespace tavrimex
