/*
 * Checks the rules that turn typed text, stored values and host answers into what the settings
 * area stores or shows. The rule tests are plain calls, many of them driven by tables, with no
 * window or store. The Wake-on-LAN query and the firewall step are coroutines, which runTask
 * drives to their end; the query gets its host call as a function, so a test can script the answer
 * or the failure. The tests share no state and can run in any order.
 */
#include "async_test.h"
#include "core/channel/host_channel.h"
#include "platform/firewall.h"
#include "platform/wake_on_lan_status.h"
#include "ui/settings/settings_rules.h"

#include <QElapsedTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

// A number out of range is pulled to the nearest end of 10 to 1000, so 5 gives 10 and 5000 gives
// 1000. Text that is no int gives nothing: 99999999999 is too large for one, so it is refused and
// not clamped to 1000. Empty input and a cancelled dialog (nullopt) also store nothing.
TEST(SettingsRules, HistoryDepthIsClampedAndBadInputStoresNothing) {
    const struct {
        std::optional<QString> input;
        std::optional<int> stored;
    } cases[] = {
        {QStringLiteral("5"), 10},
        {QStringLiteral("5000"), 1000},
        {QStringLiteral(" 42 "), 42},
        {QStringLiteral("10"), 10},
        {QStringLiteral("1000"), 1000},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("99999999999"), std::nullopt},
        {QStringLiteral("12a"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(historyDepthFromInput(c.input), c.stored)
            << c.input.value_or(QStringLiteral("<cancel>")).toStdString();
    }
}

// The last argument tells whether the server is running. The name is trimmed first, and a blank
// one is refused even when the server is stopped.
TEST(SettingsRules, DeviceNameConditions) {
    const QString current = QStringLiteral("Desk");
    EXPECT_EQ(deviceNameToStore(QStringLiteral("Desk"), current, true), std::nullopt);
    // Stopped: the same name is stored, which starts the server.
    EXPECT_EQ(deviceNameToStore(QStringLiteral("Desk"), current, false), QStringLiteral("Desk"));
    EXPECT_EQ(deviceNameToStore(QStringLiteral("  Lab "), current, true), QStringLiteral("Lab"));
    EXPECT_EQ(deviceNameToStore(QStringLiteral("   "), current, false), std::nullopt);
    EXPECT_EQ(deviceNameToStore(std::nullopt, current, false), std::nullopt);
}

// Three steps lead from light through system and dark back to light, so repeated use reaches each
// mode.
TEST(SettingsRules, ThemeCycleAndAccentSource) {
    EXPECT_EQ(nextThemeMode(AppThemeMode::light), AppThemeMode::system);
    EXPECT_EQ(nextThemeMode(AppThemeMode::system), AppThemeMode::dark);
    EXPECT_EQ(nextThemeMode(AppThemeMode::dark), AppThemeMode::light);

    // No stored colour means the dynamic source. The default is recognised by its exact value:
    // 0xFFE64A18, one less in blue, already counts as custom.
    EXPECT_EQ(accentSourceKey(std::nullopt), QStringLiteral("settingsTab.colorSource.dynamic"));
    EXPECT_EQ(accentSourceKey(ArgbColor{0xFFE64A19}), QStringLiteral("settingsTab.colorSource.default"));
    EXPECT_EQ(accentSourceKey(ArgbColor{0xFFE64A18}), QStringLiteral("settingsTab.colorSource.custom"));
    // The seed is the first colour present: the first argument, then the second, then the default
    // 0xFFE64A19.
    EXPECT_EQ(seedColor(std::nullopt, std::nullopt).value, 0xFFE64A19u);
    EXPECT_EQ(seedColor(std::nullopt, ArgbColor{0xFF112233}).value, 0xFF112233u);
    EXPECT_EQ(seedColor(ArgbColor{0xFF445566}, ArgbColor{0xFF112233}).value, 0xFF445566u);
}

// The port rule has no failure result: text that is no number from 1 to 65535 after trimming
// becomes 41285. So 0 and 70000 fall back, while 1 and 65535 are kept.
TEST(SettingsRules, PortMulticastAndRangeFields) {
    for (const auto& [text, port] : std::vector<std::pair<QString, int>>{{"0", 41285},
                                                                         {"70000", 41285},
                                                                         {"", 41285},
                                                                         {"abc", 41285},
                                                                         {"-5", 41285},
                                                                         {" 8080 ", 8080},
                                                                         {"65535", 65535},
                                                                         {"1", 1}}) {
        EXPECT_EQ(tcpPortFromField(text), port) << text.toStdString();
    }
    const QString group = QStringLiteral("224.0.0.192");
    // The group and the port are judged apart: a port of 0 or abc is dropped but the group stays.
    // Text after a second colon is ignored, so 6000:7 gives 6000.
    EXPECT_EQ(multicastFromField(QStringLiteral("224.0.0.192:5000")), (MulticastField{group, 5000}));
    EXPECT_EQ(multicastFromField(QStringLiteral("224.0.0.192:0")), (MulticastField{group, std::nullopt}));
    EXPECT_EQ(multicastFromField(QStringLiteral("224.0.0.192:abc")), (MulticastField{group, std::nullopt}));
    EXPECT_EQ(multicastFromField(QStringLiteral(" 224.0.0.192 ")), (MulticastField{group, std::nullopt}));
    EXPECT_EQ(multicastFromField(QStringLiteral("224.0.0.192:6000:7")), (MulticastField{group, 6000}));
    EXPECT_EQ(multicastFromField(QString()), (MulticastField{QString(), std::nullopt}));
    // The way back from stored values to the field's text; without a port there is no colon
    // either.
    EXPECT_EQ(multicastFieldText(group, 5000), QStringLiteral("224.0.0.192:5000"));
    EXPECT_EQ(multicastFieldText(group, std::nullopt), group);

    // The flag says whether the text is acceptable, the optional holds the range to store. They
    // differ for a blank field, which is valid but has no range, so it can be told from a mistake.
    EXPECT_EQ(ipRangeFromField(QStringLiteral(" 192.168.0.10-20 ")),
              (IpRangeField{true, QStringLiteral("192.168.0.10-20")}));
    // Refused because the range runs backwards, from 20 down to 10; the next has three address
    // parts where four are needed.
    EXPECT_EQ(ipRangeFromField(QStringLiteral("192.168.0.20-10")), (IpRangeField{false, std::nullopt}));
    EXPECT_EQ(ipRangeFromField(QStringLiteral("192.168.0-20")), (IpRangeField{false, std::nullopt}));
    EXPECT_EQ(ipRangeFromField(QStringLiteral("  ")), (IpRangeField{true, std::nullopt}));
}

TEST(SettingsRules, WakeOnLanCardByState) {
    // No result yet is a state of its own, not the same as a result of unknown, which is no longer
    // pending.
    const WolCardView checking = wolCardView(std::nullopt);
    EXPECT_TRUE(checking.pending);
    EXPECT_EQ(checking.state, QStringLiteral("checking"));
    EXPECT_EQ(checking.icon, 0xF1978u);

    // The two disabled rows differ in their message alone: the state, icon and colour follow the
    // status, while the hint follows the message value.
    const struct {
        WakeOnLanStatusResult result;
        const char* state;
        const char* message;
        uint icon;
        const char* colour;
    } cases[] = {
        {{WakeOnLanStatus::enabled, WakeOnLanStatusMessage::enabled},
         "enabled",
         "enabled.message",
         0xF0E1E,
         "green"},
        {{WakeOnLanStatus::disabled, WakeOnLanStatusMessage::disabledWindows},
         "disabled",
         "disabled.message",
         0xF1398,
         "error"},
        {{WakeOnLanStatus::disabled, WakeOnLanStatusMessage::disabledMac},
         "disabled",
         "disabled.macHint",
         0xF1398,
         "error"},
        {{WakeOnLanStatus::unsupported, WakeOnLanStatusMessage::unsupported},
         "unsupported",
         "unsupported.message",
         0xF0555,
         "error"},
        {{WakeOnLanStatus::unknown, WakeOnLanStatusMessage::unknown},
         "unknown",
         "unknown.message",
         0xF110B,
         "error"},
    };
    for (const auto& c : cases) {
        const WolCardView view = wolCardView(c.result);
        EXPECT_FALSE(view.pending);
        EXPECT_EQ(view.state, QLatin1String(c.state));
        // The title key is built from the state, so disabled gives
        // settingsTab.wakeOnLan.disabled.title for both of its messages.
        EXPECT_EQ(view.titleKey,
                  QStringLiteral("settingsTab.wakeOnLan.%1.title").arg(QLatin1String(c.state)));
        EXPECT_EQ(view.messageKey, QStringLiteral("settingsTab.wakeOnLan.") + QLatin1String(c.message));
        EXPECT_EQ(view.icon, c.icon);
        EXPECT_EQ(view.colorRole, QLatin1String(c.colour));
    }
}

TEST(WakeOnLanQuery, HostAnswersMapToResults) {
    using R = WakeOnLanStatusResult;
    // A default result means unknown, and it is what an answer that cannot be used maps to.
    const R unknown{};
    EXPECT_EQ(wakeOnLanStatusFromAnswer(QVariantMap{{"status", "enabled"}}),
              (R{WakeOnLanStatus::enabled, WakeOnLanStatusMessage::enabled}));
    // The host's answer carries just a status, and a plain disabled gets the Windows message.
    EXPECT_EQ(wakeOnLanStatusFromAnswer(QVariantMap{{"status", "disabled"}}),
              (R{WakeOnLanStatus::disabled, WakeOnLanStatusMessage::disabledWindows}));
    // Even a real status name is not enough: unsupported is not taken from the host and ends as
    // unknown. So do a value of the wrong type, a missing key and a bare string outside a map.
    EXPECT_EQ(wakeOnLanStatusFromAnswer(QVariantMap{{"status", "unsupported"}}), unknown);
    EXPECT_EQ(wakeOnLanStatusFromAnswer(QVariantMap{{"status", true}}), unknown);
    EXPECT_EQ(wakeOnLanStatusFromAnswer(QVariantMap{}), unknown);
    EXPECT_EQ(wakeOnLanStatusFromAnswer(QStringLiteral("enabled")), unknown);
    EXPECT_EQ(wakeOnLanStatusFromAnswer(QVariant()), unknown);
}

TEST(WakeOnLanQuery, NeverFailsAndNeverAnswersBeforeTheFloor) {
    QStringList asked;
    // Answers without waiting, so the time measured below comes from the query's own floor. The
    // coroutine reaches asked through the lambda's captures, so the lambda is a named local that
    // outlives the call.
    const HostCallFn answersAtOnce = [&](ChannelMethod method, QVariant) -> QCoro::Task<QVariant> {
        asked << channelMethodText(method);
        co_return QVariantMap{{"status", "disabled"}};
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTask(queryWakeOnLanStatus(answersAtOnce)),
              (WakeOnLanStatusResult{WakeOnLanStatus::disabled, WakeOnLanStatusMessage::disabledWindows}));
    // A floor, not a speed goal: the checking state must stay up at least this long.
    EXPECT_GE(clock.elapsed(), 1500);
    // The host was asked exactly once, and by this method name.
    EXPECT_EQ(asked, QStringList{QStringLiteral("getWakeOnLanStatus")});

    const HostCallFn fails = [](ChannelMethod method, QVariant) -> QCoro::Task<QVariant> {
        throw HostMethodNotImplemented(channelMethodText(method),
                                       QStringLiteral("tavrimex.kestro.com/windows"));
        // Not reached, but it makes the lambda a coroutine: the exception is then kept in the task
        // and thrown where the query awaits it, not at the call itself.
        co_return QVariant();
    };
    // The floor is passed as 10 ms to keep the test short. The exception does not get out of the
    // query; it becomes the default, unknown result.
    EXPECT_EQ(runTask(queryWakeOnLanStatus(fails, std::chrono::milliseconds(10))), WakeOnLanStatusResult{});
}

TEST(FirewallStep, LinuxAnswersWithItsReason) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the Windows step starts an elevated prompt";
#else
    const auto rules = createPlatformFirewallRules(QStringLiteral("/opt/tavrimex/tavrimex"));
    // Both texts go in as they stand in the fields. The step takes 8080 from the first and 5000
    // from after the colon in the second; the group address is not part of the ports.
    const FirewallResult result =
        runTask(rules->update(QStringLiteral("8080"), QStringLiteral("224.0.0.192:5000")));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.isEmpty());
    // The ports the user would open by hand, read from the fields as the Windows step reads them.
    EXPECT_TRUE(result.unsupported);
    EXPECT_EQ(result.ports, (FirewallPorts{8080, 5000}));
#endif
}
