// The language dialog's flow over real settings in a temporary store: a choice, and the
// export of the stored language's file through a scripted save dialog.
#include "async_test.h"
#include "settings_test_support.h"

#include "ui/settings/language_flow.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {
// The path is taken by value, so the coroutine frame holds its own copy and the task does not
// depend on the fixture's savePath after the call.
QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> path) {
    co_return path;
}

class LanguageTest : public SettingsFixture {
protected:
    // The hooks capture the fixture, so the flow must not outlive it. savePath is read when the
    // save dialog is asked for, so a test may change it after building the flow.
    std::unique_ptr<LanguageFlow> dialog() {
        return std::make_unique<LanguageFlow>(
            settings, texts(), QStringLiteral(TRANSLATION_ASSET_DIR), [this] { ++trays; },
            [this](QString suggested) {
                suggestions << suggested;
                return answerWith(savePath);
            },
            toast, [this] { ++closes; });
    }
    // A file that fails to open is recorded as a test failure and yields empty bytes; ASSERT_TRUE
    // cannot be used in a function that returns a value.
    QByteArray asset(const QString& name) {
        QFile file(QStringLiteral(TRANSLATION_ASSET_DIR) + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    int trays = 0;
    int closes = 0;
    QStringList suggestions;
    // Unset stands for a cancelled save dialog.
    std::optional<QString> savePath;
};
} // namespace

TEST_F(LanguageTest, ChoosingStoresRebuildsTheTrayAndCloses) {
    auto d = dialog();
    runTask(d->choose(AppLocale::de));
    EXPECT_EQ(settings.state().locale, QStringLiteral("de"));
    runTask(d->choose(AppLocale::de)); // the marked entry runs the same steps
    runTask(d->choose(std::nullopt));
    EXPECT_EQ(settings.state().locale, std::nullopt);
    // Two choices of de and one of nullopt: the repeated choice counts too.
    EXPECT_EQ(trays, 3);
    EXPECT_EQ(closes, 3);
}

TEST_F(LanguageTest, ExportCopiesTheStoredLanguagesFileByteForByte) {
    const QString target = settingsDir.path() + QStringLiteral("/out.json");
    savePath = target;
    auto d = dialog();

    // Following the device: the English file, named "(en)".
    EXPECT_EQ(d->exportAssetName(), QStringLiteral("en.json"));
    runTask(d->exportTranslationFile());
    EXPECT_EQ(suggestions.last(), QStringLiteral("Tavrimex (en).json"));
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), asset(QStringLiteral("en.json")));
    // The same QFile is opened again below, and open() fails on one that is still open.
    out.close();

    // The flow is kept while the locale changes under it, so a name remembered from the first
    // export would fail here.
    runTask(settings.setLocale(QStringLiteral("zh-Hant")));
    EXPECT_EQ(d->exportAssetName(), QStringLiteral("zh-Hant.json"));
    runTask(d->exportTranslationFile());
    EXPECT_EQ(suggestions.last(), QStringLiteral("Tavrimex (zh-Hant).json"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), asset(QStringLiteral("zh-Hant.json")));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
}

TEST_F(LanguageTest, ExportCancelAndWriteFailure) {
    auto d = dialog();
    runTask(d->exportTranslationFile()); // cancelled: nothing written, no message
    EXPECT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(toasts.isEmpty());

    // Neither folder is created, so the file cannot be opened for writing.
    savePath = settingsDir.path() + QStringLiteral("/missing/folder/out.json");
    runTask(d->exportTranslationFile());
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(QFile::exists(*savePath));
}
