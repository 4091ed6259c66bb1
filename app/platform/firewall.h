#pragma once

#include "firewall_commands.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavrimex {

inline constexpr int kDefaultTcpPort = win::kDefaultTcpPort;
inline constexpr int kMdnsPort = win::kMdnsPort;

// The ports the rules open, read from the network settings dialog's fields as typed: the
// port field as an integer ("0x" hex allowed) in 1..65535, else 41285; the UDP port from
// the part after the first ":" of the multicast field when it is such a number, else the
// TCP port.
struct FirewallPorts {
    int tcp = kDefaultTcpPort;
    int udp = kDefaultTcpPort;
    bool operator==(const FirewallPorts&) const = default;
};
FirewallPorts firewallPortsFromFields(const QString& portField, const QString& multicastField);

// The six netsh command lines: delete both old rules, add the TCP and UDP rules tied to the
// executable, add the mDNS rule, and set the default inbound/outbound policy.
QStringList firewallCommandLines(const QString& executablePath, const FirewallPorts& ports);

// The same six commands as program + argument vectors, so they can be started without a
// shell re-reading the executable's path ("%" or "&" in a folder name stay literal).
QList<QStringList> firewallCommands(const QString& executablePath, const FirewallPorts& ports);

// A PowerShell script that runs the commands in order, each as a literal argument vector,
// then waits for a key so the user can read the results.
QString elevatedScript(const QList<QStringList>& commands);
// The arguments of the outer powershell that starts the script elevated; it exits with 1
// when the start failed or the user refused consent.
QStringList elevatedLauncherArguments(const QString& script);

struct FirewallResult {
    bool ok = false;
    QString reason;
    // This system has no firewall step at all; `ports` are the ones the user would open by hand.
    bool unsupported = false;
    FirewallPorts ports;
};

// Replaces the app's inbound firewall rules. On Windows one elevated prompt runs the
// commands; other systems have no such step and answer false, unsupported, with the reason.
class FirewallRules {
public:
    virtual ~FirewallRules() = default;
    virtual QCoro::Task<FirewallResult> update(QString portField, QString multicastField) = 0;
};

std::unique_ptr<FirewallRules> createPlatformFirewallRules(const QString& executablePath);

} // namespace tavrimex
