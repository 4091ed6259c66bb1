#pragma once

#include "core/settings/settings_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrimex {

// The facts of the information tab, as the copy joins them.
struct DiagnosticsFacts {
    QString deviceName;
    QStringList localIps;
    int port = 0;
    QString osName; // "Windows", "Linux"
    QString osVersion;
    QString localeName;
    QString executablePath;
    QStringList arguments;
    QString systemInfo;
    QString displays;
    QString settingsText;
};
struct DiagnosticsLabels {
    QString deviceName, ip, port, os, commandLine, systemInfo, displays, settings;
};
QString ipValue(const QStringList& localIps);
// Three lines: the system's name, its version text, the locale name.
QString osValue(const DiagnosticsFacts& facts);
QString commandLineValue(const QString& executablePath, const QStringList& arguments);
// "{deviceName: ..., ...}" from the settings record's text form.
QString settingsText(const SettingsState& state);
// Eight blocks, one blank line between them, no final line break.
QString diagnosticsText(const DiagnosticsLabels& labels, const DiagnosticsFacts& facts);

// Who is running the app must not travel with a pasted diagnostics text: the home folder
// becomes "~" and the account and host names are replaced.
struct PrivateNames {
    QString homePath;
    QString userName;
    QString hostName;
};
PrivateNames currentPrivateNames();
QString withoutPrivateNames(QString text, const PrivateNames& names);

// The copied log: "[HH:mm:ss] text" per entry, oldest first, joined by "\n" with no final
// line break. The time is the 24-hour clock with seconds (the "Hms" skeleton's form).
QString networkLogCopyText(const QList<QDateTime>& times, const QStringList& lines);

// The OS version and a short system text that carry no machine identifier.
QString systemInfoText();

} // namespace tavrimex
