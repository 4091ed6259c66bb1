/*
 * Translates between Qt strings and the standard UTF-16 types of the win firewall functions, which
 * produce the ports, commands and scripts. Data usually flows from port fields to ports, from
 * ports to commands, from commands to one script, and from that script to the launcher's
 * arguments.
 */
#include "platform/firewall.h"

#include "firewall_commands.h"

namespace tavrimex {

namespace {

// Borrows the string's buffer without copying, so the view is valid only while the text lives
// unchanged. The length counts UTF-16 units, not characters.
std::u16string_view view(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString toQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

win::FirewallPorts plain(const FirewallPorts& ports) {
    return {ports.tcp, ports.udp};
}

} // namespace

FirewallPorts firewallPortsFromFields(const QString& portField, const QString& multicastField) {
    const win::FirewallPorts ports = win::FirewallPortsFromFields(view(portField), view(multicastField));
    return {ports.tcp, ports.udp};
}

QStringList firewallCommandLines(const QString& executablePath, const FirewallPorts& ports) {
    QStringList out;
    for (const std::u16string& line : win::FirewallCommandLines(view(executablePath), plain(ports))) {
        out << toQString(line);
    }
    return out;
}

// Each inner list is one command with one element per argument, so argument boundaries survive
// without quoting. elevatedScript takes lists of this shape.
QList<QStringList> firewallCommands(const QString& executablePath, const FirewallPorts& ports) {
    QList<QStringList> out;
    for (const win::Command& command : win::FirewallCommands(view(executablePath), plain(ports))) {
        QStringList argv;
        for (const std::u16string& argument : command) {
            argv << toQString(argument);
        }
        out << argv;
    }
    return out;
}

QString elevatedScript(const QList<QStringList>& commands) {
    std::vector<win::Command> plainCommands;
    for (const QStringList& command : commands) {
        // The reference stays valid because nothing is appended to the outer vector until the next
        // round.
        win::Command& argv = plainCommands.emplace_back();
        for (const QString& argument : command) {
            argv.push_back(argument.toStdU16String());
        }
    }
    return toQString(win::ElevatedScript(plainCommands));
}

QStringList elevatedLauncherArguments(const QString& script) {
    QStringList out;
    for (const std::u16string& argument : win::ElevatedLauncherArguments(view(script))) {
        out << toQString(argument);
    }
    return out;
}

} // namespace tavrimex
