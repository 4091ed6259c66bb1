#include "i18n/locale_settings.h"
#include "ui/shell/about_view_model.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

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

TEST_F(AboutViewModelTest, CopyrightYearFollowsTheCalendar) {
    AboutViewModel vm(sources());
    EXPECT_TRUE(vm.copyrightLine().contains(QStringLiteral("2026")));
    today = QDate(2027, 1, 1);
    EXPECT_TRUE(vm.copyrightLine().contains(QStringLiteral("2027")));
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
    QStringList notices;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        names.push_back(index.data(LicenceListModel::NameRole).toString());
        EXPECT_FALSE(index.data(LicenceListModel::LicenceRole).toString().isEmpty())
            << names.last().toStdString();
        const QString notice = index.data(LicenceListModel::NoticeFileRole).toString();
        if (!notice.isEmpty()) {
            notices.push_back(notice);
            EXPECT_TRUE(QFile::exists(QStringLiteral(TAVRIMEX_SOURCE_DIR "/") + notice))
                << notice.toStdString();
        }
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
    // Every licence file shipped with the assets is some row's notice.
    QDirIterator files(QStringLiteral(TAVRIMEX_SOURCE_DIR "/assets"), {QStringLiteral("LICENSE*")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next().mid(QStringLiteral(TAVRIMEX_SOURCE_DIR "/").size());
        EXPECT_TRUE(notices.contains(path)) << path.toStdString() << " ships without a licence row";
    }
    EXPECT_EQ(model.roleNames().value(LicenceListModel::NameRole), QByteArrayLiteral("name"));
}

TEST_F(AboutViewModelTest, IconFollowsThePixelRatio) {
    AboutViewModel vm(sources());
    EXPECT_EQ(vm.iconAsset(1), QStringLiteral("assets/img/app_icon_256.png"));
    EXPECT_EQ(vm.iconAsset(2), QStringLiteral("assets/img/app_icon_512.png"));
    EXPECT_EQ(vm.iconAsset(3), QStringLiteral("assets/img/app_icon_1024.png"));
}

} // namespace
} // namespace tavrimex
