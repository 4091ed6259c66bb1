/*
 * Checks starting at login, from the text of the command up to the entry on disk. The first two
 * tests cover the Windows command line, the choice between writing, removing and leaving an entry,
 * and the quoting in a desktop entry. The last two apply changes in a temporary config folder,
 * including one that cannot be written.
 */
#include "platform/autostart.h"

#include "async_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrimex;

TEST(AutoStartDecisionTest, BringsTheEntryInLineWithTheWantedState) {
    const QString expected = autostartCommandLine(QStringLiteral("C:\\Apps\\tavrimex.exe"));
    EXPECT_EQ(expected, QStringLiteral("\"C:\\Apps\\tavrimex.exe\" /startup"));
    // Fault: the path as the app passes it (forward slashes) went into the Run value unchanged.
    EXPECT_EQ(autostartCommandLine(QStringLiteral("C:/Program Files/Tavrimex/tavrimex.exe")),
              QStringLiteral("\"C:\\Program Files\\Tavrimex\\tavrimex.exe\" /startup"));
    struct Case {
        const char* name;
        std::optional<QString> current;
        bool wanted;
        AutoStartChange change;
    };
    // An entry counts as current only if its whole text equals `expected`, so one with the D:\old
    // path is written again although autostart is already on.
    const Case cases[] = {
        {"wanted, absent", std::nullopt, true, AutoStartChange::write},
        {"wanted, current", expected, true, AutoStartChange::none},
        {"wanted, another path is rewritten", QStringLiteral("\"D:\\old\\tavrimex.exe\" /startup"), true,
         AutoStartChange::write},
        {"not wanted, absent", std::nullopt, false, AutoStartChange::none},
        {"not wanted, present", expected, false, AutoStartChange::remove},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decideAutoStartChange(c.current, c.wanted, expected), c.change) << c.name;
    }
}

// In the second path "%" is doubled, while "$" and the quote each get two backslashes in the file.
// Reading the entry's string value turns the two into one, and that one then escapes the character
// inside the quoted argument.
TEST(AutoStartDecisionTest, DesktopEntryExecQuotesThePath) {
    EXPECT_EQ(desktopEntryExec(QStringLiteral("/opt/tavrimex/tavrimex")),
              QStringLiteral("\"/opt/tavrimex/tavrimex\" /startup"));
    // "%" would otherwise be a field code; "$" and "\"" would end or expand the quoting.
    EXPECT_EQ(desktopEntryExec(QStringLiteral("/home/a/100%/t$x\"y")),
              QStringLiteral("\"/home/a/100%%/t\\\\$x\\\\\"y\" /startup"));
}

TEST(XdgAutoStartTest, WritesRewritesAndRemovesTheEntry) {
    QTemporaryDir config;
    const QString entry = config.filePath(QStringLiteral("autostart/tavrimex.desktop"));
    auto autostart = createPlatformAutoStart(QStringLiteral("/opt/tavrimex/tavrimex"), config.path());

    // Switching off with no entry there is a success, not an error.
    EXPECT_TRUE(test::runTask(autostart->apply(false)));
    EXPECT_FALSE(QFile::exists(entry));

    // The autostart folder does not exist yet, so apply() has to create it as well.
    EXPECT_TRUE(test::runTask(autostart->apply(true)));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=\"/opt/tavrimex/tavrimex\" /startup\n"));
    // The same QFile is opened again after the rewrite, and open() fails on a file that is still
    // open.
    file.close();

    // An entry left by an install elsewhere is replaced by this executable's.
    auto moved = createPlatformAutoStart(QStringLiteral("/usr/local/bin/tavrimex"), config.path());
    EXPECT_TRUE(test::runTask(moved->apply(true)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=\"/usr/local/bin/tavrimex\" /startup\n"));
    file.close();

    EXPECT_TRUE(test::runTask(moved->apply(false)));
    EXPECT_FALSE(QFile::exists(entry));
}

TEST(XdgAutoStartTest, UnwritableFolderAnswersFalse) {
    QTemporaryDir config;
    // A file where the autostart folder should be makes the folder impossible to create.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto autostart = createPlatformAutoStart(QStringLiteral("/opt/tavrimex/tavrimex"), config.path());
    EXPECT_FALSE(test::runTask(autostart->apply(true)));
}
