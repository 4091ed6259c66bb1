/*
 * Pins the exact text that the diagnostics and log copy functions build, by calling them directly
 * with hand-made values, without a window or a store. The diagnostics test fills one set of facts,
 * compares the whole layout, then extends the same facts and checks only what changes. It goes on
 * to the masking of private names, first with fixed names and then with those of the machine
 * running the test.
 */
#include "core/settings/settings_state.h"
#include "ui/netlog/network_log_rules.h"

#include <QDateTime>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace tavrimex;

TEST(Diagnostics, BlocksAndPrivateNames) {
    const DiagnosticsLabels labels{"Device name",  "IP",          "Port",     "OS",
                                   "Command line", "System info", "Displays", "Settings"};
    DiagnosticsFacts facts;
    facts.deviceName = QStringLiteral("Desk");
    facts.port = 41285;
    facts.osName = QStringLiteral("Linux");
    facts.osVersion = QStringLiteral("Debian 12");
    facts.localeName = QStringLiteral("en_GB");
    facts.executablePath = QStringLiteral("/opt/tavrimex/tavrimex");
    facts.systemInfo = QStringLiteral("{cpu: x86_64}");
    facts.displays = QStringLiteral("1280x800");
    facts.settingsText = QStringLiteral("{deviceName: Desk}");
    // No addresses or arguments are set yet: the IP block keeps its title and shows "-", and the
    // command line is the bare path.
    EXPECT_EQ(diagnosticsText(labels, facts),
              QStringLiteral("Device name\nDesk\n\nIP\n-\n\nPort\n41285\n\nOS\nLinux\nDebian 12\nen_GB\n\n"
                             "Command line\n/opt/tavrimex/tavrimex\n\nSystem info\n{cpu: x86_64}\n\n"
                             "Displays\n1280x800\n\nSettings\n{deviceName: Desk}"));
    facts.localIps = QStringList{QStringLiteral("192.0.2.4"), QStringLiteral("198.51.100.7")};
    facts.arguments = QStringList{QStringLiteral("--hidden"), QStringLiteral("-v")};
    const QString text = diagnosticsText(labels, facts);
    EXPECT_TRUE(text.contains(QStringLiteral("IP\n192.0.2.4\n198.51.100.7\n\nPort")));
    EXPECT_TRUE(text.contains(QStringLiteral("/opt/tavrimex/tavrimex --hidden -v\n\n")));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QStringLiteral("\n\n\n")));

    const PrivateNames names{QStringLiteral("/home/alice"), QStringLiteral("alice"),
                             QStringLiteral("alice-pc")};
    // The home folder has to be replaced before the user name, or "/home/alice" would become
    // "/home/<user>" instead of "~". The user name matches in any case and inside the host name,
    // so "alice-pc" ends as "<user>-pc".
    EXPECT_EQ(withoutPrivateNames(QStringLiteral("/home/alice/bin/tavrimex --from=/srv/Alice/x on alice-pc"),
                                  names),
              QStringLiteral("~/bin/tavrimex --from=/srv/<user>/x on <user>-pc"));
    // Empty names must match nothing; with no user name set, the host name is replaced whole.
    EXPECT_EQ(
        withoutPrivateNames(QStringLiteral("ALICE-PC"), PrivateNames{{}, {}, QStringLiteral("alice-pc")}),
        QStringLiteral("<host>"));
    const QString info = systemInfoText();
    const PrivateNames here = currentPrivateNames();
    // A host name of one or two characters could occur in the text by chance.
    if (here.hostName.size() >= 3) {
        EXPECT_FALSE(info.contains(here.hostName, Qt::CaseInsensitive));
    }
    EXPECT_FALSE(info.contains(QString::fromLatin1(QSysInfo::machineUniqueId())));
}

TEST(Diagnostics, SettingsTextIsTheRecordInBraces) {
    SettingsState state;
    state.deviceName = QStringLiteral("Desk");
    const QString text = settingsText(state);
    // Only the name was set, so 41285 is the state's default port.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{deviceName: Desk, port: 41285")));
    EXPECT_TRUE(text.endsWith(QLatin1Char('}')));
    EXPECT_FALSE(text.contains(QStringLiteral("SettingsState")));
}

TEST(NetworkLogCopy, LinesInOrderWithoutAFinalBreak) {
    const QDate day(2026, 12, 16);
    const QList<QDateTime> times{QDateTime(day, QTime(9, 5, 3)), QDateTime(day, QTime(21, 0, 59))};
    EXPECT_EQ(networkLogCopyText(times, {QStringLiteral("[TCP] up"), QStringLiteral("[UDP] <b>x</b>")}),
              QStringLiteral("[09:05:03] [TCP] up\n[21:00:59] [UDP] <b>x</b>"));
    // QString treats null and empty as equal, so either result passes.
    EXPECT_EQ(networkLogCopyText({}, {}), QString());
}
