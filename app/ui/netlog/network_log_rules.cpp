/*
 * Turns facts, settings and log entries into the plain text that the page shows and copies. The
 * value helpers serve both the tab's items and diagnosticsText(), so the two read alike. Stripping
 * private names is a separate step that callers run before joining. Nothing here keeps state.
 */
#include "ui/netlog/network_log_rules.h"

#include <QDir>
#include <QSysInfo>

namespace tavrimex {

QString ipValue(const QStringList& localIps) {
    return localIps.isEmpty() ? QStringLiteral("-") : localIps.join(QLatin1Char('\n'));
}

QString osValue(const DiagnosticsFacts& facts) {
    return facts.osName + QLatin1Char('\n') + facts.osVersion + QLatin1Char('\n') + facts.localeName;
}

QString commandLineValue(const QString& executablePath, const QStringList& arguments) {
    return arguments.isEmpty() ? executablePath
                               : executablePath + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

// The prefix has 14 characters, and size - 15 also leaves out the last one: "SettingsState(port:
// 1)" has 22, so 7 remain and give "{port: 1}". The 14 must follow any change of the prefix in
// settingsStateToString().
QString settingsText(const SettingsState& state) {
    const QString full = settingsStateToString(state);
    // Drop "SettingsState(" and the closing parenthesis.
    return QLatin1Char('{') + full.mid(14, full.size() - 15) + QLatin1Char('}');
}

QString diagnosticsText(const DiagnosticsLabels& labels, const DiagnosticsFacts& facts) {
    const auto block = [](const QString& label, const QString& value) {
        return label + QLatin1Char('\n') + value;
    };
    const QStringList blocks{
        block(labels.deviceName, facts.deviceName),
        block(labels.ip, ipValue(facts.localIps)),
        block(labels.port, QString::number(facts.port)),
        block(labels.os, osValue(facts)),
        block(labels.commandLine, commandLineValue(facts.executablePath, facts.arguments)),
        block(labels.systemInfo, facts.systemInfo),
        block(labels.displays, facts.displays),
        block(labels.settings, facts.settingsText),
    };
    return blocks.join(QStringLiteral("\n\n"));
}

PrivateNames currentPrivateNames() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = qEnvironmentVariable("USERNAME");
    }
    return {QDir::homePath(), user, QSysInfo::machineHostName()};
}

// The size checks also guard replace(): an empty pattern would match between all characters, and a
// home of "/" would turn each slash into "~". With home "/home/user1" and user "user1",
// "/home/user1/app" becomes "~/app"; with the user replaced first, the home would no longer match.
QString withoutPrivateNames(QString text, const PrivateNames& names) {
    // The home folder first: it usually holds the user name, and "~" keeps the path legible.
    if (names.homePath.size() > 1) {
        text.replace(names.homePath, QStringLiteral("~"));
    }
    // Names shorter than three letters would cut up ordinary words.
    if (names.userName.size() >= 3) {
        text.replace(names.userName, QStringLiteral("<user>"), Qt::CaseInsensitive);
    }
    if (names.hostName.size() >= 3) {
        text.replace(names.hostName, QStringLiteral("<host>"), Qt::CaseInsensitive);
    }
    return text;
}

// Pairs the lists by index and stops at the shorter one, so a surplus in either is left out
// instead of read past the end.
QString networkLogCopyText(const QList<QDateTime>& times, const QStringList& lines) {
    QStringList out;
    for (qsizetype i = 0; i < lines.size() && i < times.size(); ++i) {
        out << QLatin1Char('[') + times.at(i).toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") +
                   lines.at(i);
    }
    return out.join(QLatin1Char('\n'));
}

QString systemInfoText() {
    // Kernel and architecture only: never the host name or the machine's unique id.
    return QStringLiteral("{kernel: %1 %2, cpu: %3, abi: %4}")
        .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture(),
             QSysInfo::buildAbi());
}

} // namespace tavrimex
