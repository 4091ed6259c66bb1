/*
 * Checks how a log line is built: the padded level, the timestamp text, the verbose switch and the
 * cleaning of text that comes from a peer. The expected strings are spelled out in full, so a
 * change to spacing, digits or escaping fails here. Fixed times are passed in, and no test reads
 * the real clock.
 */
#include "core/logging.h"

#include <gtest/gtest.h>

using namespace tavrimex;

// The padding goes before the bracketed level so that the closing brackets line up. "[INFO]" has
// six characters and gets three spaces plus the separating one, while "[WARNING]" already fills
// nine and gets only the separator. The error and the stack trace each follow on a line of their
// own.
TEST(LoggingTest, ConsoleLinePadsTheBracketedLevelToNineCharacters) {
    const QString time = QStringLiteral("2025-03-14 08:05:09.042");
    EXPECT_EQ(formatConsoleLine(time, LogLevel::info, QStringLiteral("Server"), QStringLiteral("started")),
              QStringLiteral("2025-03-14 08:05:09.042    [INFO] [Server] started"));
    EXPECT_EQ(formatConsoleLine(time, LogLevel::fine, QStringLiteral("Mdns"), QStringLiteral("x")),
              QStringLiteral("2025-03-14 08:05:09.042    [FINE] [Mdns] x"));
    EXPECT_EQ(formatConsoleLine(time, LogLevel::warning, QStringLiteral("Init"), QStringLiteral("m"),
                                QStringLiteral("boom"), QStringLiteral("#0 main")),
              QStringLiteral("2025-03-14 08:05:09.042 [WARNING] [Init] m\nboom\n#0 main"));
}

TEST(LoggingTest, TimeHasMillisecondsAndMicrosecondsOnlyWhenNonZero) {
    const QDateTime t(QDate(2025, 3, 14), QTime(8, 5, 9, 42));
    EXPECT_EQ(formatLogTime(t), QStringLiteral("2025-03-14 08:05:09.042"));
    // The microseconds are padded to three digits, so 7 is written as 007 directly after the
    // milliseconds.
    EXPECT_EQ(formatLogTime(t, 7), QStringLiteral("2025-03-14 08:05:09.042007"));
}

// Fault: the console read the clock twice, once for the milliseconds and once for the
// microseconds, so a line could show a time up to 1 ms off. One reading gives both.
TEST(LoggingTest, ConsoleTimeTakesBothPartsFromOneReading) {
    using namespace std::chrono;
    const QDateTime t(QDate(2025, 3, 14), QTime(8, 5, 9, 999));
    const system_clock::time_point reading{milliseconds(t.toMSecsSinceEpoch()) + microseconds(999)};
    EXPECT_EQ(consoleTime(reading), QStringLiteral("2025-03-14 08:05:09.999999"));
    // One more microsecond carries 09.999999 over into the next second. The microsecond part is
    // then zero and disappears from the text.
    EXPECT_EQ(consoleTime(reading + microseconds(1)), QStringLiteral("2025-03-14 08:05:10.000"));
    // 09.999999 less 999 ms is 09.000999, and one more microsecond makes exactly 09.001.
    EXPECT_EQ(consoleTime(reading - milliseconds(999) + microseconds(1)),
              QStringLiteral("2025-03-14 08:05:09.001"));
}

TEST(LoggingTest, VerboseArgumentsAreExact) {
    EXPECT_TRUE(isVerboseArgument({QStringLiteral("-v")}));
    EXPECT_TRUE(isVerboseArgument({QStringLiteral("/startup"), QStringLiteral("--verbose")}));
    EXPECT_FALSE(isVerboseArgument({QStringLiteral("-V")}));
    EXPECT_FALSE(isVerboseArgument({QStringLiteral("--VERBOSE")}));
    EXPECT_FALSE(isVerboseArgument({QStringLiteral("-verbose")}));
}

TEST(LoggingTest, PeerTextCannotForgeALine) {
    const QString forged = QStringLiteral("Desk\n2025-01-01 00:00:00.000 [WARNING] [Server] fake\r\x1b[2J");
    const QString safe = logSafe(forged);
    EXPECT_FALSE(safe.contains(QLatin1Char('\n')));
    EXPECT_FALSE(safe.contains(QLatin1Char('\r')));
    EXPECT_FALSE(safe.contains(QChar(0x1b)));
    // The line feed becomes two visible characters, a backslash and an n, so the text stays
    // readable on a single line.
    EXPECT_TRUE(safe.startsWith(QStringLiteral("Desk\\n2025")));
    EXPECT_EQ(logSafe(QStringLiteral("Müller's PC")), QStringLiteral("Müller's PC"));
}
