#include "platform/firewall.h"

#include <optional>

namespace tavrimex {

namespace {

const QString kRuleName = QStringLiteral("Tavrimex");
const QString kMdnsRuleName = QStringLiteral("Tavrimex mDNS");

// An optional sign and decimal digits, or "0x" and hexadecimal digits.
std::optional<qlonglong> parseInteger(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    qlonglong value = 0;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        const QString digits = t.mid(2);
        if (digits.isEmpty() || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
            return std::nullopt;
        }
        value = digits.toLongLong(&ok, 16);
    } else {
        value = t.toLongLong(&ok, 10);
    }
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> portOf(const QString& text) {
    const auto value = parseInteger(text);
    if (!value || *value < 1 || *value > 65535) {
        return std::nullopt;
    }
    return int(*value);
}

// Qt gives the executable's path with forward slashes; netsh matches a rule's program by its
// Windows path. Spelled out rather than QDir::toNativeSeparators, which changes nothing off
// Windows where these commands are also built (tests).
QString windowsPath(const QString& path) {
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native;
}

QString quotePowerShell(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

} // namespace

FirewallPorts firewallPortsFromFields(const QString& portField, const QString& multicastField) {
    FirewallPorts ports;
    ports.tcp = portOf(portField).value_or(kDefaultTcpPort);
    ports.udp = ports.tcp;
    const QStringList pieces = multicastField.trimmed().split(QLatin1Char(':'));
    if (pieces.size() >= 2) {
        if (const auto udp = portOf(pieces.at(1))) {
            ports.udp = *udp;
        }
    }
    return ports;
}

QStringList firewallCommandLines(const QString& executablePath, const FirewallPorts& ports) {
    const QString quotedName = QLatin1Char('"') + kRuleName + QLatin1Char('"');
    const QString quotedMdns = QLatin1Char('"') + kMdnsRuleName + QLatin1Char('"');
    const QString program = QLatin1String(" program=\"") + windowsPath(executablePath) + QLatin1Char('"');
    return {
        QLatin1String("netsh advfirewall firewall delete rule name=") + quotedName,
        QLatin1String("netsh advfirewall firewall delete rule name=") + quotedMdns,
        QLatin1String("netsh advfirewall firewall add rule name=") + quotedName + program +
            QLatin1String(" dir=IN action=ALLOW enable=YES protocol=TCP localport=") +
            QString::number(ports.tcp),
        QLatin1String("netsh advfirewall firewall add rule name=") + quotedName + program +
            QLatin1String(" dir=IN action=ALLOW enable=YES protocol=UDP localport=") +
            QString::number(ports.udp),
        QLatin1String("netsh advfirewall firewall add rule name=") + quotedMdns +
            QLatin1String(" dir=IN action=ALLOW enable=YES protocol=UDP localport=") +
            QString::number(kMdnsPort),
        QStringLiteral("netsh advfirewall set allprofiles firewallpolicy blockinbound,allowoutbound"),
    };
}

QList<QStringList> firewallCommands(const QString& executablePath, const FirewallPorts& ports) {
    const QString netsh = QStringLiteral("netsh");
    const QStringList rule = {QStringLiteral("advfirewall"), QStringLiteral("firewall")};
    const QStringList allow = {QStringLiteral("dir=IN"), QStringLiteral("action=ALLOW"),
                               QStringLiteral("enable=YES")};
    return {
        QStringList{netsh} + rule +
            QStringList{QStringLiteral("delete"), QStringLiteral("rule"),
                        QStringLiteral("name=") + kRuleName},
        QStringList{netsh} + rule +
            QStringList{QStringLiteral("delete"), QStringLiteral("rule"),
                        QStringLiteral("name=") + kMdnsRuleName},
        QStringList{netsh} + rule +
            QStringList{QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("name=") + kRuleName,
                        QStringLiteral("program=") + windowsPath(executablePath)} +
            allow +
            QStringList{QStringLiteral("protocol=TCP"),
                        QStringLiteral("localport=") + QString::number(ports.tcp)},
        QStringList{netsh} + rule +
            QStringList{QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("name=") + kRuleName,
                        QStringLiteral("program=") + windowsPath(executablePath)} +
            allow +
            QStringList{QStringLiteral("protocol=UDP"),
                        QStringLiteral("localport=") + QString::number(ports.udp)},
        QStringList{netsh} + rule +
            QStringList{QStringLiteral("add"), QStringLiteral("rule"),
                        QStringLiteral("name=") + kMdnsRuleName} +
            allow +
            QStringList{QStringLiteral("protocol=UDP"),
                        QStringLiteral("localport=") + QString::number(kMdnsPort)},
        QStringList{netsh, QStringLiteral("advfirewall"), QStringLiteral("set"),
                    QStringLiteral("allprofiles"), QStringLiteral("firewallpolicy"),
                    QStringLiteral("blockinbound,allowoutbound")},
    };
}

QString elevatedScript(const QList<QStringList>& commands) {
    QString script;
    for (const QStringList& command : commands) {
        script += QLatin1String("& ");
        for (qsizetype i = 0; i < command.size(); ++i) {
            if (i > 0) {
                script += QLatin1Char(' ');
            }
            script += quotePowerShell(command.at(i));
        }
        script += QLatin1String("\n");
    }
    script += QLatin1String("Write-Host ''\nRead-Host 'Press Enter to close' | Out-Null\n");
    return script;
}

QStringList elevatedLauncherArguments(const QString& script) {
    // The script travels base64-encoded (UTF-16LE, as -EncodedCommand expects), so no layer
    // of quoting between here and the elevated shell can change it.
    QByteArray utf16;
    for (const QChar c : script) {
        const char16_t u = c.unicode();
        utf16.append(char(u & 0xff));
        utf16.append(char(u >> 8));
    }
    const QString encoded = QString::fromLatin1(utf16.toBase64());
    const QString launcher =
        QLatin1String("try { Start-Process -FilePath powershell -Verb RunAs -Wait -ArgumentList "
                      "'-NoProfile','-ExecutionPolicy','Bypass','-EncodedCommand','") +
        encoded + QLatin1String("' -ErrorAction Stop; exit 0 } catch { exit 1 }");
    return {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), launcher};
}

} // namespace tavrimex
