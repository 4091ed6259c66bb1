#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <exception>

// Named loggers of the app. Each component logs through its own category; one
// message handler prints every record as a console line (see formatConsoleLine).
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcMulticast)
Q_DECLARE_LOGGING_CATEGORY(lcMdns)
Q_DECLARE_LOGGING_CATEGORY(lcNearbyDevices)
Q_DECLARE_LOGGING_CATEGORY(lcPowerController)
Q_DECLARE_LOGGING_CATEGORY(lcServer)
Q_DECLARE_LOGGING_CATEGORY(lcTrayHelper)
Q_DECLARE_LOGGING_CATEGORY(lcWindowWatcher)
Q_DECLARE_LOGGING_CATEGORY(lcAutoStartHelper)
Q_DECLARE_LOGGING_CATEGORY(lcInit)
Q_DECLARE_LOGGING_CATEGORY(lcCmdHelper)
Q_DECLARE_LOGGING_CATEGORY(lcNetworkInfo)
Q_DECLARE_LOGGING_CATEGORY(lcRoot)

namespace tavrimex {

enum class LogLevel { fine = 500, info = 800, warning = 900, severe = 1000 };

// Level name as printed on the console ("FINE", "INFO", "WARNING", "SEVERE").
QString logLevelName(LogLevel level);

// "2025-03-14 08:05:09.042", with three more digits when the microseconds are not zero.
QString formatLogTime(const QDateTime& localTime, int microsecondRemainder = 0);

// The console time of one clock reading: formatLogTime of its local time and of the
// microseconds within its millisecond. Both parts come from the same reading, so they agree.
QString consoleTime(std::chrono::system_clock::time_point now);

// One console record: the first line is time, bracketed level padded on the left to
// nine characters, bracketed logger name and message; then the error text and the stack
// trace on lines of their own when present.
QString formatConsoleLine(const QString& time, LogLevel level, const QString& logger, const QString& message,
                          const QString& error = {}, const QString& stackTrace = {});

// Joins a message and an error so the console handler prints the error on its own line.
QString withError(const QString& message, const QString& error);

// The what() text of a caught failure; "unknown error" for anything not a std::exception.
QString exceptionText(const std::exception_ptr& failure);

// Text that came from outside (a peer's name, a request path) with its control characters
// escaped, so it cannot start a new console line or forge one.
QString logSafe(const QString& text);

// The text cut to at most maxCharacters, ended with "…" when cut (never inside a surrogate
// pair). For text whose length someone else decides, such as a peer's error body: a log
// line or a notice shows what a person needs, never a whole body.
QString shortened(const QString& text, qsizetype maxCharacters);

// Installs the console handler; verbose enables FINE records of the app's loggers.
void installConsoleLogging(bool verbose);

// True when "-v" or "--verbose" is among the arguments (exact, case-sensitive).
bool isVerboseArgument(const QStringList& arguments);

} // namespace tavrimex
