#include "async_test.h"
#include "i18n/locale_settings.h"
#include "ui/shell/about_view_model.h"

#include <QFile>
#include <QSignalSpy>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;

class AboutViewModelTest : public ::testing::Test {
protected:
    AboutSources sources() {
        AboutSources s;
        s.texts = [this]() -> const Translations& { return locales.currentTranslations(); };
        s.today = [this] { return today; };
        s.openUrl = [this](QUrl url) { opened << url; };
        return s;
    }

    LocaleSettings locales;
    QDate today{2026, 12, 31};
    QList<QUrl> opened;
};

TEST_F(AboutViewModelTest, NameVersionAndMakerFromTheBuildAndConfig) {
    AboutViewModel vm(sources());
    EXPECT_EQ(vm.appName(), QStringLiteral("Tavrimex"));
    EXPECT_EQ(vm.versionLine(), QStringLiteral("Version: ") + buildVersion());
    EXPECT_FALSE(buildVersion().isEmpty());
    EXPECT_EQ(vm.makerAddress(), defaultAboutConfig().homePage.host());
    EXPECT_FALSE(vm.makerAddress().isEmpty());

    vm.openHomePage();
    vm.openTermsOfUse();
    vm.openPrivacyPolicy();
    const AboutConfig config = defaultAboutConfig();
    EXPECT_EQ(opened, (QList<QUrl>{config.homePage, config.termsOfUse, config.privacyPolicy}));
}

TEST_F(AboutViewModelTest, UnknownVersionLeavesTheLineEmpty) {
    AboutSources s = sources();
    s.version.clear();
    AboutViewModel vm(std::move(s));
    EXPECT_TRUE(vm.versionLine().isEmpty());
}

// The page shows what the view model last told it. The year follows the calendar while the
// app runs: the day turning over tells the page (even while it stays shown), and so does the
// page being shown again; between the two the line holds still.
TEST_F(AboutViewModelTest, CopyrightYearFollowsTheCalendar) {
    AboutSources s = sources();
    std::chrono::milliseconds untilNextDay = 24h;
    s.untilNextDay = [&untilNextDay] { return untilNextDay; };
    AboutViewModel vm(std::move(s));
    QSignalSpy told(&vm, &AboutViewModel::textsChanged);
    EXPECT_TRUE(vm.copyrightLine().startsWith(QStringLiteral("\u00A9 2026 ")));

    // Midnight: the timer armed when the line was read last fires a day later, here soon.
    untilNextDay = 30ms;
    vm.refresh();
    told.clear();
    today = QDate(2027, 1, 1);
    EXPECT_TRUE(vm.copyrightLine().startsWith(QStringLiteral("\u00A9 2026 "))) << "read before it was told";
    ASSERT_TRUE(test::runLoopUntil([&] { return told.size() > 0; }, 2s)) << "the day turned unseen";
    EXPECT_TRUE(vm.copyrightLine().startsWith(QStringLiteral("\u00A9 2027 ")));

    // Shown again (the page calls refresh) after the calendar moved on.
    untilNextDay = 24h;
    today = QDate(2028, 6, 1);
    told.clear();
    vm.refresh();
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(vm.copyrightLine().startsWith(QStringLiteral("\u00A9 2028 ")));
}

TEST_F(AboutViewModelTest, LicenceListNamesEveryShippedComponent) {
    AboutViewModel vm(sources());
    const LicenceListModel& model = vm.licenceModel();
    QMap<QString, QString> byName;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        byName.insert(index.data(LicenceListModel::NameRole).toString(),
                      index.data(LicenceListModel::LicenceRole).toString());
        EXPECT_FALSE(vm.licenceText(row).isEmpty()) << "row " << row << " has a text to show";
    }
    const QMap<QString, QString> expected{
        {QStringLiteral("Qt"), QStringLiteral("LGPL-3.0-only")},
        {QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT")},
        {QStringLiteral("Boost (Beast)"), QStringLiteral("BSL-1.0")},
        {QStringLiteral("nlohmann-json"), QStringLiteral("MIT")},
        {QStringLiteral("Avahi"), QStringLiteral("LGPL-2.1-or-later")},
        {QStringLiteral("ICU"), QStringLiteral("Unicode-3.0 AND ICU")},
        {QStringLiteral("Material Design Icons (Google)"), QStringLiteral("Apache-2.0")},
        {QStringLiteral("Material Design Icons (Pictogrammers)"), QStringLiteral("Apache-2.0")},
        {QStringLiteral("Material Color Utilities"), QStringLiteral("Apache-2.0")},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(byName.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(model.roleNames().value(LicenceListModel::NameRole), QByteArrayLiteral("name"));
}

// Each row shows the licence texts bundled from the packages' own files: every file reads,
// and the text holds the licence the row names.
TEST_F(AboutViewModelTest, EachLicenceShowsItsBundledText) {
    AboutViewModel vm(sources());
    const struct {
        const char* name;
        std::vector<const char*> phrases;
    } rows[] = {
        {"Qt", {"Files: *", "GNU LESSER GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"}},
        {"OpenSSL", {"OpenSSL", "Apache License"}},
        {"QCoro", {"QCoro", "Permission is hereby granted"}},
        {"Boost (Beast)", {"Boost Software License - Version 1.0"}},
        {"nlohmann-json", {"Niels Lohmann", "Permission is hereby granted"}},
        {"Avahi", {"avahi", "GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1"}},
        {"ICU", {"Unicode"}},
        {"libuuid (util-linux)", {"util-linux", "Redistribution and use in source and binary forms"}},
        {"Material Design Icons (Google)", {"Apache License"}},
        {"Material Design Icons (Pictogrammers)", {"Pictogrammers", "Apache License"}},
        {"Material Color Utilities", {"Apache License", "Version 2.0"}},
    };
    const LicenceListModel& model = vm.licenceModel();
    ASSERT_EQ(model.rowCount(), int(std::size(rows)));
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString name = model.index(row).data(LicenceListModel::NameRole).toString();
        SCOPED_TRACE(name.toStdString());
        const auto expected = std::find_if(std::begin(rows), std::end(rows),
                                           [&](const auto& r) { return name == QLatin1String(r.name); });
        ASSERT_NE(expected, std::end(rows));
        const QString text = vm.licenceText(row).join(QStringLiteral("\n\n"));
        EXPECT_FALSE(text.contains(QStringLiteral("could not be read"))) << text.left(200).toStdString();
        for (const char* phrase : expected->phrases) {
            EXPECT_TRUE(text.contains(QLatin1String(phrase), Qt::CaseInsensitive)) << phrase;
        }
    }
    EXPECT_TRUE(vm.licenceText(-1).isEmpty());
    EXPECT_TRUE(vm.licenceText(model.rowCount()).isEmpty());
}

TEST_F(AboutViewModelTest, IconFollowsThePixelRatio) {
    AboutViewModel vm(sources());
    EXPECT_EQ(vm.iconAsset(1), QStringLiteral("assets/img/app_icon_256.png"));
    EXPECT_EQ(vm.iconAsset(2), QStringLiteral("assets/img/app_icon_512.png"));
    EXPECT_EQ(vm.iconAsset(3), QStringLiteral("assets/img/app_icon_1024.png"));
}

} // namespace
} // namespace tavrimex
