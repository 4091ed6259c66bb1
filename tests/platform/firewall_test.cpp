/*
 * Checks how the firewall settings turn into commands, without changing a real firewall. The typed
 * fields become two ports, the ports and the program path become six netsh commands, and these
 * become a script that an elevated launcher receives in encoded form. Stages are compared with
 * literal text or with the stage before, so a change in wording or order shows up here.
 */
#include "platform/firewall.h"

#include "async_test.h"

#include <gtest/gtest.h>

using namespace tavrimex;

TEST(FirewallPortsTest, ReadsTheFieldsAsTyped) {
    struct Case {
        const char* port;
        const char* multicast;
        int tcp;
        int udp;
    };
    // A port counts from 1 to 65535, with outer spaces, a plus sign or a 0x prefix allowed:
    // "0x1F90" gives 8080. An unusable TCP field gives 41285. The UDP port is the text after the
    // first colon, up to a second one, so "a:65535:9" gives 65535; with no colon it follows the
    // TCP port, as in the 50000 row.
    const Case cases[] = {
        {"41285", "224.0.0.192:5000", 41285, 5000},
        {" 50000 ", "224.0.0.192", 50000, 50000},
        {"abc", "", 41285, 41285},
        {"70000", "224.0.0.192:x", 41285, 41285},
        {"0", "224.0.0.192:0", 41285, 41285},
        {"0x1F90", " 224.0.0.192:0x10 ", 8080, 16},
        {"+443", "a:65535:9", 443, 65535},
        {"-1", "224.0.0.192:65536", 41285, 41285},
        {"0x", "224.0.0.192:", 41285, 41285},
    };
    for (const Case& c : cases) {
        const FirewallPorts ports =
            firewallPortsFromFields(QString::fromLatin1(c.port), QString::fromLatin1(c.multicast));
        EXPECT_EQ(ports.tcp, c.tcp) << c.port << " / " << c.multicast;
        EXPECT_EQ(ports.udp, c.udp) << c.port << " / " << c.multicast;
    }
}

// The path as the app passes it (QCoreApplication::applicationFilePath: forward slashes).
// Fault: it reached netsh with those slashes, so the rules named no program Windows runs.
TEST(FirewallCommandsTest, TheSixCommandLines) {
    const QString appPath = QStringLiteral("C:/Program Files/Tavrimex/tavrimex.exe");
    const QString exe = QStringLiteral("C:\\Program Files\\Tavrimex\\tavrimex.exe");
    const QStringList lines = firewallCommandLines(appPath, {41285, 5000});
    ASSERT_EQ(lines.size(), 6);
    // The deletes must come first: netsh adds a rule even if one of that name exists, so repeated
    // updates would pile up rules and keep old ports open.
    EXPECT_EQ(lines[0], QStringLiteral("netsh advfirewall firewall delete rule name=\"Tavrimex\""));
    EXPECT_EQ(lines[1], QStringLiteral("netsh advfirewall firewall delete rule name=\"Tavrimex mDNS\""));
    EXPECT_EQ(lines[2], QStringLiteral("netsh advfirewall firewall add rule name=\"Tavrimex\" program=\"") +
                            exe +
                            QStringLiteral("\" dir=IN action=ALLOW enable=YES protocol=TCP localport=41285"));
    EXPECT_EQ(lines[3], QStringLiteral("netsh advfirewall firewall add rule name=\"Tavrimex\" program=\"") +
                            exe +
                            QStringLiteral("\" dir=IN action=ALLOW enable=YES protocol=UDP localport=5000"));
    // 5353 is the standard mDNS port, so this rule does not follow the ports passed in.
    EXPECT_EQ(lines[4], QStringLiteral("netsh advfirewall firewall add rule name=\"Tavrimex mDNS\" dir=IN "
                                       "action=ALLOW enable=YES protocol=UDP localport=5353"));
    EXPECT_EQ(lines[5],
              QStringLiteral("netsh advfirewall set allprofiles firewallpolicy blockinbound,allowoutbound"));

    const QList<QStringList> argv = firewallCommands(appPath, {41285, 5000});
    // The loop below uses one index for both lists, so their sizes must agree.
    ASSERT_EQ(argv.size(), 6);
    for (qsizetype i = 0; i < argv.size(); ++i) {
        // The argument vectors say the same thing as the display lines, without the quotes.
        QString joined = argv[i].join(QLatin1Char(' '));
        QString line = lines[i];
        line.remove(QLatin1Char('"'));
        EXPECT_EQ(joined, line) << i;
    }
}

TEST(FirewallCommandsTest, ThePathReachesTheElevatedShellLiterally) {
    const QString exe = QStringLiteral("C:/Users/O'Brien/100%/a&b/tavrimex.exe");
    const QString script = elevatedScript(firewallCommands(exe, {41285, 41285}));
    // Single-quoted PowerShell literals: no variable or %-expansion, quotes doubled.
    EXPECT_TRUE(script.contains(QStringLiteral("'program=C:\\Users\\O''Brien\\100%\\a&b\\tavrimex.exe'")));
    // Going through cmd would give "&" and "%" in the path a meaning of their own.
    EXPECT_FALSE(script.contains(QStringLiteral("cmd")));

    const QStringList args = elevatedLauncherArguments(script);
    ASSERT_EQ(args.size(), 3);
    const QString launcher = args[2];
    // The marker is 19 characters long, so `start` is the first character of the Base64 text and
    // `end` its closing quote. Change the 19 together with the marker.
    const qsizetype start = launcher.indexOf(QStringLiteral("'-EncodedCommand','")) + 19;
    const qsizetype end = launcher.indexOf(QLatin1Char('\''), start);
    // PowerShell takes an encoded command as Base64 over little-endian UTF-16. The size is in
    // bytes, hence the division by two below.
    const QByteArray utf16 = QByteArray::fromBase64(launcher.mid(start, end - start).toLatin1());
    const QString decoded =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
    EXPECT_EQ(decoded, script);
}

// On Windows the body is compiled out, so update() is not run there and no rule changes.
TEST(FirewallRulesTest, LinuxAnswersFalseWithAReason) {
#ifndef Q_OS_WIN
    auto rules = createPlatformFirewallRules(QStringLiteral("/opt/tavrimex/tavrimex"));
    const FirewallResult result = test::runTask(rules->update(QStringLiteral("41285"), QString()));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.isEmpty());
#endif
}
