/*
 * Checks the in-memory network log, a bounded list of timestamped entries, and the application log
 * lines that each append also produces. The list forgets old entries, but the application log
 * receives every one.
 */
#include "core/network_log/network_log_notifier.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

TEST(NetworkLogTest, KeepsTheNewest300InCallOrderAndLogsEveryLine) {
    NetworkLogNotifier log;
    LogCapture logs;
    log.appendNetworkLog(QStringLiteral("[TCP] first"));
    ASSERT_EQ(log.state().size(), 1);
    EXPECT_EQ(log.state()[0].log, QStringLiteral("[TCP] first"));
    for (int i = 1; i <= 300; ++i) {
        log.appendNetworkLog(QStringLiteral("[UDP] line %1").arg(i));
    }
    ASSERT_EQ(log.state().size(), kMaxNetworkLogEntries);
    EXPECT_EQ(log.state().first().log, QStringLiteral("[UDP] line 1"));
    EXPECT_EQ(log.state().last().log, QStringLiteral("[UDP] line 300"));
    int networkInfo = 0;
    for (const auto& r : logs.records()) {
        // Category and level must both match, so records from other sources do not disturb the
        // count.
        networkInfo += (r.category == QStringLiteral("Network") && r.type == QtInfoMsg) ? 1 : 0;
    }
    EXPECT_EQ(networkInfo, 301) << "also the lines appended while the list is full";
    EXPECT_TRUE(logs.contains(QStringLiteral("Network"), QtInfoMsg, QStringLiteral("[UDP] line 300")));

    log.clearNetworkLog();
    EXPECT_TRUE(log.state().isEmpty());
    log.appendNetworkLog(QStringLiteral("[mDNS] again"));
    EXPECT_EQ(log.state().size(), 1);
}

TEST(NetworkLogTest, EntriesCarryTheClockTime) {
    const QDateTime t(QDate(2025, 3, 14), QTime(8, 0), Qt::LocalTime);
    // The clock is passed in as a function, which lets the test demand an exact timestamp.
    NetworkLogNotifier log([t] { return t; });
    log.appendNetworkLog(QStringLiteral("[POWER] x"));
    EXPECT_EQ(log.state()[0].timestamp, t);
    // The 14 bytes are the opening brace, the quoted key, the colon and a quote, so the timestamp
    // comes first and is written as a string.
    EXPECT_EQ(json::dump(toJson(log.state()[0])).left(14), QByteArray(R"({"timestamp":")"));
}
