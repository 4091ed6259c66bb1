#include "async_test.h"
#include "i18n/locale_settings.h"
#include "ui/shell/about_view_model.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;

class AboutViewModelTest : public ::testing::Test {
protected:
    AboutPorts sources() {
        AboutPorts s;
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
    AboutPorts s = sources();
    s.version.clear();
    AboutViewModel vm(std::move(s));
    EXPECT_TRUE(vm.versionLine().isEmpty());
}

// The page shows what the view model last told it. The year follows the calendar while the
// app runs: the day turning over tells the page (even while it stays shown), and so does the
// page being shown again; between the two the line holds still.
TEST_F(AboutViewModelTest, CopyrightYearFollowsTheCalendar) {
    AboutPorts s = sources();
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

namespace {

// The shared libraries a built binary asks the loader for (its NEEDED entries).
QStringList neededLibraries(const QString& binary) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), binary});
    if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0) {
        return {};
    }
    QStringList names;
    static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
    for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = needed.match(line);
        if (match.hasMatch()) {
            names.push_back(match.captured(1));
        }
    }
    return names;
}

} // namespace

// Every library the shipped binaries load and every licence file shipped with the assets has
// its row, so a library linked in later without one fails here.
TEST_F(AboutViewModelTest, LicenceListNamesEveryShippedComponent) {
    AboutViewModel vm(sources());
    const LicenceListModel& model = vm.licenceModel();
    QStringList names;
    QString shownTexts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        names.push_back(index.data(LicenceListModel::NameRole).toString());
        EXPECT_FALSE(index.data(LicenceListModel::LicenceRole).toString().isEmpty())
            << names.last().toStdString();
        const QStringList text = vm.licenceText(row);
        EXPECT_FALSE(text.isEmpty()) << "row " << row << " has a text to show";
        shownTexts += text.join(u'\n');
    }
    // Which component a library belongs to, by the start of its file name; the C and C++
    // runtimes come with the system and the compiler.
    const struct {
        const char* library;
        const char* component;
    } owners[] = {
        {"libQt6", "Qt"},       {"libQCoro", "QCoro"}, {"libssl", "OpenSSL"},  {"libcrypto", "OpenSSL"},
        {"libavahi", "Avahi"},  {"libicu", "ICU"},     {"libuuid", "libuuid"}, {"libxcb", "libxcb"},
        {"libstdc++", nullptr}, {"libgcc_s", nullptr}, {"libc.", nullptr},     {"libm.", nullptr},
        {"ld-linux", nullptr},
    };
    for (const char* binary : {TAVRIMEX_APP_LIBRARY, TAVRIMEX_HOST_BINARY}) {
        const QStringList libraries = neededLibraries(QString::fromUtf8(binary));
        ASSERT_FALSE(libraries.isEmpty()) << "readelf read nothing from " << binary;
        for (const QString& library : libraries) {
            const auto owner = std::find_if(std::begin(owners), std::end(owners), [&](const auto& o) {
                return library.startsWith(QLatin1String(o.library));
            });
            ASSERT_NE(owner, std::end(owners))
                << library.toStdString() << " (loaded by " << binary << ") belongs to no known component";
            if (owner->component) {
                EXPECT_TRUE(std::any_of(
                    names.begin(), names.end(),
                    [&](const QString& n) { return n.startsWith(QLatin1String(owner->component)); }))
                    << library.toStdString() << " has no licence row for " << owner->component;
            }
        }
    }
    // The header-only libraries the build compiles in.
    for (const char* component : {"Boost", "nlohmann-json"}) {
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString& n) {
            return n.startsWith(QLatin1String(component));
        })) << component;
    }
    // Every licence file shipped with the assets is shown by some row.
    QDirIterator files(QStringLiteral(TAVRIMEX_SOURCE_DIR "/assets"), {QStringLiteral("LICENSE*")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        QString first;
        while (first.isEmpty() && !file.atEnd()) {
            first = QString::fromUtf8(file.readLine()).trimmed();
        }
        ASSERT_FALSE(first.isEmpty()) << file.fileName().toStdString();
        EXPECT_TRUE(shownTexts.contains(first))
            << file.fileName().toStdString() << " ships without a licence row";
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
        {"libxcb (X.Org)", {"Permission is hereby granted"}},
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

// Fault: every row said what the app uses its component for in English, whatever the
// language. The uses are catalogue texts and follow a language change; the component names
// and the licence documents stay in their own language.
TEST_F(AboutViewModelTest, LicenceUsesSpeakTheAppsLanguage) {
    AboutViewModel vm(sources());
    const LicenceListModel& model = vm.licenceModel();
    QStringList english;
    for (int row = 0; row < model.rowCount(); ++row) {
        english << model.index(row).data(LicenceListModel::UsageRole).toString();
    }
    EXPECT_TRUE(english.contains(QStringLiteral("TLS, keys and certificates")))
        << english.join(u'|').toStdString();
    QSignalSpy changed(&vm.licenceModel(), &QAbstractItemModel::dataChanged);
    test::runTask(locales.applyLocale(AppLocale::de));
    vm.refresh();
    EXPECT_EQ(changed.count(), 1);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString usage = model.index(row).data(LicenceListModel::UsageRole).toString();
        EXPECT_FALSE(usage.isEmpty() || usage.startsWith(QStringLiteral("aboutTab.")) ||
                     usage == english.at(row))
            << row << ": " << usage.toStdString();
    }
    EXPECT_EQ(model.index(0).data(LicenceListModel::NameRole).toString(), QStringLiteral("Qt"));
}

} // namespace
} // namespace tavrimex
