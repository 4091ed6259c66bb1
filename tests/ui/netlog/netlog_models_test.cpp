// The network log page and language dialog models over real settings in a temporary store,
// with scripted dialogs and clipboard: what the screens' wiring adds to the flows (the facts
// the page gathers, the export's file choice and write).
#include "async_test.h"
#include "settings_test_support.h"

#include "core/network_log/network_log_notifier.h"
#include "ui/netlog/network_log_flow.h"
#include "ui/netlog/network_log_rules.h"
#include "ui/netlog/network_log_view_model.h"
#include "ui/settings/language_dialog_view_model.h"
#include "ui/settings/language_flow.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

QCoro::Task<std::optional<bool>> answerConfirm(std::optional<bool> answer) {
    co_return answer;
}

class NetworkLogModelTest : public SettingsFixture {
protected:
    NetworkLogPorts ports() {
        NetworkLogPorts deps;
        deps.log = &log;
        deps.settings = &settings;
        deps.localIps = [this] { return ips; };
        deps.arguments = {QStringLiteral("--config=/home/alice/.config/tavrimex"),
                          QStringLiteral("--hidden")};
        deps.persistence = persistence;
        deps.texts = texts();
        deps.confirm = [](QString, QString) { return answerConfirm(true); };
        deps.copyToClipboard = [this](QString text) { clipboard << text; };
        deps.infoToast = toast;
        deps.executablePath = QStringLiteral("/home/alice/apps/tavrimex/tavrimex");
        deps.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        deps.localeName = QStringLiteral("en_GB");
        deps.systemInfo = QStringLiteral("{kernel: linux 6.1, host: alice-workstation}");
        deps.mediaText = [] { return QStringLiteral("{size: 1280x800, devicePixelRatio: 1}"); };
        deps.privateNames = {QStringLiteral("/home/alice"), QStringLiteral("alice"),
                             QStringLiteral("alice-workstation")};
        return deps;
    }

    NetworkLogNotifier log{[] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3)); }};
    QStringList ips;
    QStringList clipboard;
    NetworkLogViewModel model{ports()};
};

} // namespace

TEST_F(NetworkLogModelTest, TheCopiedDiagnosticsAreTheTabsFactsWithoutNames) {
    runTask(settings.setDeviceName(QStringLiteral("Desk")));
    model.copyDiagnostics();
    ASSERT_EQ(clipboard.size(), 1);
    const QString text = clipboard.first();
    const QString settingsBlock = QStringLiteral("Settings\n") + settingsText(settings.state());
    // The user's name goes before the host's, so a host name that holds it keeps only the rest.
    EXPECT_EQ(
        text.toStdString(),
        (QStringLiteral("Device name\nDesk\n\nIP\n-\n\nPort\n41285\n\n"
                        "OS\nLinux\nDebian GNU/Linux 12 (bookworm)\nen_GB\n\n"
                        "Command line\n~/apps/tavrimex/tavrimex --config=~/.config/tavrimex --hidden\n\n"
                        "System info\n{kernel: linux 6.1, host: <user>-workstation}\n\n"
                        "Displays\n{size: 1280x800, devicePixelRatio: 1}\n\n") +
         settingsBlock)
            .toStdString());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Copied to clipboard")});
    EXPECT_FALSE(text.contains(QStringLiteral("alice"), Qt::CaseInsensitive));

    // The tab shows the same eight blocks, in the same order.
    QStringList blocks;
    for (const QVariant& item : model.diagnosticsItems()) {
        const QVariantMap map = item.toMap();
        blocks << map.value(QStringLiteral("label")).toString() + QLatin1Char('\n') +
                      map.value(QStringLiteral("value")).toString();
    }
    EXPECT_EQ(blocks.join(QStringLiteral("\n\n")).toStdString(), text.toStdString());

    // Addresses arrive: one per line, in the tab and in the copy.
    QSignalSpy changed(&model, &NetworkLogViewModel::diagnosticsChanged);
    ips = {QStringLiteral("192.0.2.4"), QStringLiteral("198.51.100.7")};
    runTask(settings.setPort(8080));
    EXPECT_GE(changed.count(), 1);
    model.copyDiagnostics();
    EXPECT_TRUE(
        clipboard.last().contains(QStringLiteral("\n\nIP\n192.0.2.4\n198.51.100.7\n\nPort\n8080\n\n")));
    EXPECT_FALSE(clipboard.last().endsWith(QLatin1Char('\n')));
}

TEST_F(NetworkLogModelTest, CopyAndClearOfTheLog) {
    model.copyLog(); // nothing to copy: the button is disabled, the call changes nothing
    EXPECT_TRUE(model.empty());
    EXPECT_TRUE(clipboard.isEmpty());

    log.appendNetworkLog(QStringLiteral("[TCP] up"));
    log.appendNetworkLog(QStringLiteral("[UDP] <b>x</b>"));
    EXPECT_FALSE(model.empty());
    ASSERT_EQ(model.lines()->rowCount(), 2);
    EXPECT_EQ(model.lines()->data(model.lines()->index(0), NetworkLogLines::TimeRole),
              QStringLiteral("09:05:03"));
    model.copyLog();
    EXPECT_EQ(clipboard.last(), QStringLiteral("[09:05:03] [TCP] up\n[09:05:03] [UDP] <b>x</b>"));

    model.clearLog();
    EXPECT_TRUE(model.empty());
    EXPECT_TRUE(log.state().isEmpty());
    log.appendNetworkLog(QStringLiteral("[mDNS] next"));
    ASSERT_EQ(model.lines()->rowCount(), 1);
    EXPECT_EQ(model.lines()->data(model.lines()->index(0), NetworkLogLines::TextRole),
              QStringLiteral("[mDNS] next"));
}

TEST_F(NetworkLogModelTest, AConfirmedResetTellsThePageARestartIsNeeded) {
    QSignalSpy restart(&model, &NetworkLogViewModel::restartNeededChanged);
    EXPECT_FALSE(model.restartNeeded());
    model.resetSettings();
    ASSERT_TRUE(runLoopUntil([&] { return restart.count() > 0; }));
    EXPECT_TRUE(model.restartNeeded());
    EXPECT_TRUE(reopened()->keys().isEmpty());
}

namespace {

// Lines first to last - 1 of a log, each a second after the one before.
NetworkLogList logLines(int first, int last) {
    NetworkLogList lines;
    for (int i = first; i < last; ++i) {
        lines.push_back(
            {QDateTime(QDate(2026, 12, 16), QTime(9, 0)).addSecs(i), QStringLiteral("[TCP] line %1").arg(i)});
    }
    return lines;
}

const LogEntry kSame{QDateTime(QDate(2026, 12, 16), QTime(9, 0)), QStringLiteral("[UDP] same")};

} // namespace

// Fault: every new line reset the rows, so the page remade every line it showed for each line
// that arrived. The rows follow the log as it changes, by removals from its front and
// insertions at its end, and never by a reset.
TEST(NetworkLogLinesTest, TheRowsFollowTheLogByRemovalsAndInsertionsNeverAReset) {
    const struct {
        const char* name;
        NetworkLogList before;
        NetworkLogList after;
        QStringList changes;
    } rows[] = {
        {"the first line", {}, logLines(0, 1), {QStringLiteral("+0..0")}},
        {"a line into a short log", logLines(0, 3), logLines(0, 4), {QStringLiteral("+3..3")}},
        {"a line into the full log: the oldest goes",
         logLines(0, 300),
         logLines(1, 301),
         {QStringLiteral("-0..0"), QStringLiteral("+299..299")}},
        {"five lines at once into the full log",
         logLines(0, 300),
         logLines(5, 305),
         {QStringLiteral("-0..4"), QStringLiteral("+295..299")}},
        {"cleared", logLines(0, 300), {}, {QStringLiteral("-0..299")}},
        {"the same list again", logLines(0, 3), logLines(0, 3), {}},
        {"nothing in common",
         logLines(0, 3),
         logLines(10, 12),
         {QStringLiteral("-0..2"), QStringLiteral("+0..1")}},
        // The same text at the same moment twice is one line twice, not one line.
        {"a repeated line", {kSame, kSame}, {kSame, kSame, kSame}, {QStringLiteral("+2..2")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NetworkLogLines lines;
        lines.setEntries(row.before);
        QAbstractItemModelTester tester(&lines, QAbstractItemModelTester::FailureReportingMode::Warning);
        QStringList changes;
        QObject::connect(&lines, &QAbstractItemModel::modelAboutToBeReset,
                         [&] { changes << QStringLiteral("reset"); });
        QObject::connect(&lines, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) {
                             changes << QStringLiteral("-%1..%2").arg(first).arg(last);
                         });
        QObject::connect(&lines, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) {
                             changes << QStringLiteral("+%1..%2").arg(first).arg(last);
                         });
        lines.setEntries(row.after);
        EXPECT_EQ(changes.join(QLatin1Char(' ')).toStdString(),
                  row.changes.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(lines.entries(), row.after);
        ASSERT_EQ(lines.rowCount(), row.after.size());
        for (int i = 0; i < lines.rowCount(); ++i) {
            EXPECT_EQ(lines.data(lines.index(i), NetworkLogLines::TextRole), row.after.at(i).log);
        }
    }
}

namespace {

QCoro::Task<std::optional<QString>> savePathAnswer(std::optional<QString> path) {
    co_return path;
}

class LanguageModelTest : public SettingsFixture {
protected:
    LanguageDialogPorts ports() {
        LanguageDialogPorts deps;
        deps.settings = &settings;
        deps.texts = texts();
        deps.assetDir = QStringLiteral(TRANSLATION_ASSET_DIR);
        deps.saveDialog = [this](QString suggested) {
            suggestions << suggested;
            return savePathAnswer(savePath);
        };
        deps.errorToast = toast;
        deps.initTray = [this] { ++trays; };
        return deps;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void exportAndWait() {
        const qsizetype before = suggestions.size();
        model.exportTranslation();
        ASSERT_TRUE(runLoopUntil([&] { return suggestions.size() > before; }));
        runLoopFor(std::chrono::milliseconds(20));
    }

    LanguageDialogViewModel model{ports()};
    int trays = 0;
    QStringList suggestions;
    std::optional<QString> savePath;
};

} // namespace

// The stored text only selects among the shipped files: one that names no language (a
// path, a tag in another case) exports the English file, never a file it names.
TEST_F(LanguageModelTest, TheExportedFileComesOnlyFromTheLanguageList) {
    const struct {
        std::optional<QString> stored;
        const char* storedTag;
        const char* asset;
        const char* suggested;
    } rows[] = {
        {std::nullopt, "", "en.json", "Tavrimex (en).json"},
        {QStringLiteral("zh-Hant"), "zh-Hant", "zh-Hant.json", "Tavrimex (zh-Hant).json"},
        {QStringLiteral("de"), "de", "de.json", "Tavrimex (de).json"},
        {QStringLiteral("../../settings"), "", "en.json", "Tavrimex (en).json"},
        {QStringLiteral("zh-Hant/../de"), "", "en.json", "Tavrimex (en).json"},
        {QStringLiteral("ZH-HANT"), "", "en.json", "Tavrimex (en).json"},
    };
    const QString target = settingsDir.path() + QStringLiteral("/export.json");
    savePath = target;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.suggested);
        // As a start reads it from the store, which may have been edited by hand.
        if (row.stored) {
            runTask(store->setString(QStringLiteral("locale"), *row.stored));
        } else {
            runTask(store->remove(QStringLiteral("locale")));
        }
        SettingsNotifier started(persistence, nullptr);
        LanguageDialogPorts deps;
        deps.settings = &started;
        deps.texts = texts();
        deps.assetDir = QStringLiteral(TRANSLATION_ASSET_DIR);
        deps.saveDialog = [this](QString suggested) {
            suggestions << suggested;
            return savePathAnswer(savePath);
        };
        deps.errorToast = toast;
        LanguageDialogViewModel dialog(std::move(deps));
        EXPECT_EQ(dialog.storedTag(), QString::fromLatin1(row.storedTag));
        EXPECT_EQ(dialog.exportAssetName(), QString::fromLatin1(row.asset));
        EXPECT_EQ(dialog.exportSuggestedName(), QString::fromLatin1(row.suggested));
        const qsizetype before = suggestions.size();
        dialog.exportTranslation();
        ASSERT_TRUE(runLoopUntil([&] { return suggestions.size() > before; }));
        runLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(suggestions.last(), QString::fromLatin1(row.suggested));
        EXPECT_EQ(bytesOf(target),
                  bytesOf(QStringLiteral(TRANSLATION_ASSET_DIR "/") + QString::fromLatin1(row.asset)));
    }
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
}

// An export over a longer file replaces it whole; a failed one leaves the old file as it was.
TEST_F(LanguageModelTest, TheExportReplacesTheChosenFileWhole) {
    const QString target = settingsDir.path() + QStringLiteral("/existing.json");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(8 * 1024 * 1024, 'x'));
    }
    savePath = target;
    exportAndWait();
    EXPECT_EQ(bytesOf(target), bytesOf(QStringLiteral(TRANSLATION_ASSET_DIR "/en.json")));

    // A folder where the file should go: the write fails with a message and nothing else changes.
    const QString folder = settingsDir.path() + QStringLiteral("/folder.json");
    ASSERT_TRUE(QDir().mkpath(folder));
    savePath = folder;
    exportAndWait();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_FALSE(toasts.first().isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(bytesOf(target), bytesOf(QStringLiteral(TRANSLATION_ASSET_DIR "/en.json")));
}

// Every choice rebuilds the tray through the hook the adapter was given, the marked entry's
// too (its language does not change, so nothing else would rebuild it).
TEST_F(LanguageModelTest, AChoiceIsStoredRebuildsTheTrayAndClosesTheDialog) {
    QSignalSpy closed(&model, &LanguageDialogViewModel::closeRequested);
    model.choose(QStringLiteral("zh-Hans"));
    ASSERT_TRUE(runLoopUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(settings.state().locale, QStringLiteral("zh-Hans"));
    EXPECT_EQ(model.storedTag(), QStringLiteral("zh-Hans"));
    EXPECT_EQ(trays, 1);
    model.choose(QStringLiteral("zh-Hans")); // the marked entry
    ASSERT_TRUE(runLoopUntil([&] { return closed.count() == 2; }));
    EXPECT_EQ(trays, 2);
    model.choose(QStringLiteral("../de")); // no such entry: nothing stored, the dialog stays
    runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(trays, 2);
    model.choose(QString()); // "System"
    ASSERT_TRUE(runLoopUntil([&] { return closed.count() == 3; }));
    EXPECT_EQ(settings.state().locale, std::nullopt);
    EXPECT_EQ(model.storedTag(), QString());
    EXPECT_EQ(trays, 3);
}

TEST(LanguageList, NamesAreEmptyUntilLoadedAndTagsFollowTheEnumeration) {
    LanguageListModel list(nullptr);
    ASSERT_EQ(list.rowCount(), 22);
    EXPECT_EQ(list.data(list.index(20), LanguageListModel::TagRole), QStringLiteral("zh-Hans"));
    EXPECT_EQ(list.data(list.index(21), LanguageListModel::ShortCodeRole), QStringLiteral("ZH"));
    EXPECT_EQ(list.ownName(0), QString());
    EXPECT_EQ(list.indexOfTag(QStringLiteral("zh-Hant")), 21);
    EXPECT_EQ(list.indexOfTag(QStringLiteral("xx")), -1);
}
