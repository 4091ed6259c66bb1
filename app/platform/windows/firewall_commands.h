#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrimex::win {

inline constexpr int kDefaultTcpPort = 41285;
inline constexpr int kMdnsPort = 5353;

// The ports the rules open, read from the network settings dialog's fields as typed: the port field
// as an integer (an optional sign and decimal digits, or "0x" and hexadecimal digits) in 1..65535,
// else 41285; the UDP port from the piece after the first ":" of the multicast field when it is
// such a number, else the TCP port.
struct FirewallPorts {
    int tcp = kDefaultTcpPort;
    int udp = kDefaultTcpPort;
    bool operator==(const FirewallPorts&) const = default;
};
FirewallPorts FirewallPortsFromFields(std::u16string_view portField, std::u16string_view multicastField);

using Command = std::vector<std::u16string>;

// The six netsh commands as program and arguments: delete both old rules, add the TCP and UDP
// rules tied to the executable, add the mDNS rule, and set the default inbound/outbound policy.
// Apart from the executable's path and the two ports, nothing typed or received enters them.
std::vector<Command> FirewallCommands(std::u16string_view executablePath, const FirewallPorts& ports);
// The same commands as one line each, the rule names and the path in double quotes: the form the
// user reads in the elevated window.
std::vector<std::u16string> FirewallCommandLines(std::u16string_view executablePath,
                                                 const FirewallPorts& ports);

// A PowerShell script that runs the commands in order, each as a literal argument vector (single
// quoted, quotes doubled: no variable, "%" or "&" in a folder name is read by any shell), then
// waits for Enter so the user can read the results.
std::u16string ElevatedScript(const std::vector<Command>& commands);

// The arguments of the outer, unelevated powershell: it asks for consent and starts the script in
// an elevated powershell (Start-Process -Verb RunAs), waits for it, and exits 0, or 1 when the
// start failed or consent was refused. The script travels base64-encoded (UTF-16LE, as
// -EncodedCommand reads it), so no layer of quoting on the way can change it.
std::vector<std::u16string> ElevatedLauncherArguments(std::u16string_view script);

// Base64 of the text's UTF-16LE bytes.
std::string EncodedCommand(std::u16string_view script);

} // namespace tavrimex::win
