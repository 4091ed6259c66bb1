/*
 * Prints Qt's log messages on standard output as formatted records and decides which categories
 * may log debug messages. installConsoleLogging stores the verbose flag, then hooks consoleHandler
 * and categoryFilter into Qt and keeps the handler and filter they displace. A message that its
 * category lets through reaches the handler, which splits off an error after the first line break,
 * formats the record and writes it. The flag and the two kept pointers are plain globals without a
 * lock, so the installation belongs before other threads start to log.
 */
#include "core/logging.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>

// QtInfoMsg is the lowest level enabled at the start, so debug records stay off until
// categoryFilter turns them on.
Q_LOGGING_CATEGORY(lcNetwork, "Network", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMulticast, "Multicast", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMdns, "Mdns", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNearbyDevices, "NearbyDevices", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPowerController, "PowerController", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServer, "Server", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTrayHelper, "TrayHelper", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWindowWatcher, "WindowWatcher", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAutoStartHelper, "AutoStartHelper", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInit, "Init", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCmdHelper, "CmdHelper", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNetworkInfo, "NetworkInfo", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRoot, "default", QtInfoMsg)

namespace tavrimex {

namespace {

bool g_verbose = false;
// What was installed before this code; null until installConsoleLogging has run.
QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// The set is built on the first call and shared from then on. "default" is left out because
// categoryFilter tests for it by itself.
const QSet<QString>& appLoggerNames() {
    static const QSet<QString> names = {
        QStringLiteral("Network"),       QStringLiteral("Multicast"),       QStringLiteral("Mdns"),
        QStringLiteral("NearbyDevices"), QStringLiteral("PowerController"), QStringLiteral("Server"),
        QStringLiteral("TrayHelper"),    QStringLiteral("WindowWatcher"),   QStringLiteral("AutoStartHelper"),
        QStringLiteral("Init"),          QStringLiteral("CmdHelper"),       QStringLiteral("NetworkInfo"),
    };
    return names;
}

LogLevel levelOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return LogLevel::fine;
    case QtInfoMsg:
        return LogLevel::info;
    case QtWarningMsg:
        return LogLevel::warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return LogLevel::severe;
    }
    // Reached only by a value outside the enumerators, which then logs as INFO.
    return LogLevel::info;
}

// Qt calls this for each category, both those that exist when the filter is installed and those
// registered later. The verbose flag governs debug records alone; info and above stay on.
void categoryFilter(QLoggingCategory* category) {
    const QString name = QString::fromLatin1(category->categoryName());
    if (name == QLatin1String("default")) {
        category->setEnabled(QtDebugMsg, g_verbose);
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
        return;
    }
    if (appLoggerNames().contains(name)) {
        category->setEnabled(QtDebugMsg, g_verbose);
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
        return;
    }
    // A category outside the list, such as Qt's own, is left to the earlier filter, so its rules
    // still hold.
    if (g_previousFilter) {
        g_previousFilter(category);
    }
}

void consoleHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString time = consoleTime(std::chrono::system_clock::now());
    QString logger = QString::fromLatin1(context.category ? context.category : "");
    // Plain qDebug() and its kin log under Qt's category "default"; such a record prints with an
    // empty name, "[]".
    if (logger == QLatin1String("default")) {
        logger.clear();
    }
    // A message may carry its error (and stack trace) after the first line break.
    QString first = message;
    QString error;
    const qsizetype nl = message.indexOf(QLatin1Char('\n'));
    if (nl >= 0) {
        first = message.left(nl);
        // Everything after the first break goes here, so further line breaks stay in the error
        // text.
        error = message.mid(nl + 1);
    }
    const QString line = formatConsoleLine(time, levelOf(type), logger, first, error);
    const QByteArray bytes = line.toUtf8();
    // Written by byte count after the conversion to UTF-8, so a NUL inside the message does not
    // cut the line short.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed per record, so a line is not left in the buffer when output goes to a pipe or the
    // process dies.
    std::fflush(stdout);
    // A fatal message also goes to the handler that was there before, whole and not split; other
    // types end here.
    if (type == QtFatalMsg && g_previousHandler) {
        g_previousHandler(type, context, message);
    }
}

} // namespace

QString logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::fine:
        return QStringLiteral("FINE");
    case LogLevel::info:
        return QStringLiteral("INFO");
    case LogLevel::warning:
        return QStringLiteral("WARNING");
    case LogLevel::severe:
        return QStringLiteral("SEVERE");
    }
    return QStringLiteral("INFO");
}

// The remainder is padded to three digits so that it extends the milliseconds: .042 with remainder
// 7 gives .042007, where an unpadded 7 would read as .0427.
QString formatLogTime(const QDateTime& localTime, int microsecondRemainder) {
    QString text = localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (microsecondRemainder != 0) {
        text += QStringLiteral("%1").arg(microsecondRemainder, 3, 10, QLatin1Char('0'));
    }
    return text;
}

QString consoleTime(std::chrono::system_clock::time_point now) {
    const auto micros = std::chrono::floor<std::chrono::microseconds>(now.time_since_epoch()).count();
    // Floored, so a reading before 1970 still splits into a millisecond and 0..999 microseconds.
    const qint64 millis = std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // One microsecond before 1970 gives micros -1 and millis -1, so the remainder is -1 + 1000 =
    // 999. Truncating division would give a negative remainder.
    const int remainder = int(micros - millis * 1000);
    return formatLogTime(QDateTime::fromMSecsSinceEpoch(millis), remainder);
}

QString formatConsoleLine(const QString& time, LogLevel level, const QString& logger, const QString& message,
                          const QString& error, const QString& stackTrace) {
    const QString bracketed = QLatin1Char('[') + logLevelName(level) + QLatin1Char(']');
    // Nine is the width of "[WARNING]", the longest level; "[INFO]" gets three spaces in front, so
    // the logger names line up.
    QString line = time + QLatin1Char(' ') + bracketed.rightJustified(9, QLatin1Char(' ')) +
                   QLatin1String(" [") + logger + QLatin1String("] ") + message;
    if (!error.isEmpty()) {
        line += QLatin1Char('\n') + error;
    }
    if (!stackTrace.isEmpty()) {
        line += QLatin1Char('\n') + stackTrace;
    }
    return line;
}

// The failure must not be null, since rethrowing an empty exception_ptr is undefined. Rethrowing
// is how the type behind the pointer is found.
QString exceptionText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// consoleHandler splits at the first line break, so a message that already holds one has its own
// tail printed as part of the error.
QString withError(const QString& message, const QString& error) {
    return error.isEmpty() ? message : message + QLatin1Char('\n') + error;
}

// Works on UTF-16 units and leaves a backslash as it is, so the result is for reading and cannot
// be turned back into the original.
QString logSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n') {
            out += QLatin1String("\\n");
        } else if (u == u'\r') {
            out += QLatin1String("\\r");
        } else if (u == u'\t') {
            out += QLatin1String("\\t");
        } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029) {
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

// Lengths count UTF-16 units, and one of them is kept for the ellipsis: "abcdefgh" with a limit of
// 5 becomes "abcd…".
QString shortened(const QString& text, qsizetype maxCharacters) {
    if (text.size() <= maxCharacters) {
        return text;
    }
    qsizetype cut = std::max<qsizetype>(0, maxCharacters - 1);
    // The cut would part a surrogate pair, so its first half is dropped too and the result is one
    // unit shorter.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QChar(0x2026);
}

void installConsoleLogging(bool verbose) {
    // Set before the filter is installed, because installing it runs categoryFilter over the
    // existing categories at once.
    g_verbose = verbose;
    QtMessageHandler previous = qInstallMessageHandler(consoleHandler);
    // On a second call Qt hands back consoleHandler itself. Keeping that as the previous handler
    // would make a fatal message call itself without end; the filter below has the same test for
    // the same reason.
    if (previous != consoleHandler) {
        g_previousHandler = previous;
    }
    QLoggingCategory::CategoryFilter previousFilter = QLoggingCategory::installFilter(categoryFilter);
    if (previousFilter != categoryFilter) {
        g_previousFilter = previousFilter;
    }
}

bool isVerboseArgument(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("-v")) || arguments.contains(QStringLiteral("--verbose"));
}

} // namespace tavrimex
