/*
 * Turns the dialog's port and multicast fields into port numbers, builds the netsh commands that
 * replace the app's firewall rules, and packs them for an elevated PowerShell. The data runs from
 * FirewallPortsFromFields through FirewallCommands and ElevatedScript to
 * ElevatedLauncherArguments, which encodes the script with EncodedCommand. FirewallCommandLines
 * renders the same commands for reading, so a change to one builder must be made in the other too.
 * The functions only build values and run nothing themselves.
 */
#include "firewall_commands.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace tavrimex::win {

namespace {

// The delete commands find rules by these names; after a rename, rules added under the former name
// would no longer be removed.
constexpr std::u16string_view kRuleName = u"Tavrimex";
constexpr std::u16string_view kMdnsRuleName = u"Tavrimex mDNS";

// The white space the dialog's fields may carry around a number: ASCII and the Unicode spaces.
bool isSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Gives -1 for a character that is no digit in this base: 'a' is 10, accepted for base 16 and
// refused for base 10.
int digitValue(char16_t c, int base) {
    int value = -1;
    if (c >= u'0' && c <= u'9') {
        value = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        value = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        value = c - u'A' + 10;
    }
    return value < base ? value : -1;
}

std::optional<std::int64_t> parseDigits(std::u16string_view digits, int base) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char16_t c : digits) {
        const int d = digitValue(c, base);
        // The limit is checked before multiplying, so the next step cannot overflow. In base 10,
        // 922337203685477580 may still take the digit 7, which gives exactly the maximum, but not
        // 8.
        if (d < 0 || value > (std::numeric_limits<std::int64_t>::max() - d) / base) {
            return std::nullopt;
        }
        value = value * base + d;
    }
    return value;
}

// An optional sign and decimal digits, or "0x" and hexadecimal digits.
std::optional<std::int64_t> parseInteger(std::u16string_view text) {
    text = trimmed(text);
    // The prefix is looked for ahead of any sign: "0x1F" reads as 31, while "-0x1F" takes the
    // decimal path and fails at the x.
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        return parseDigits(text.substr(2), 16);
    }
    bool negative = false;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    const auto value = parseDigits(text, 10);
    if (!value) {
        return std::nullopt;
    }
    // The parsed value lies between 0 and the maximum, so negating it cannot overflow.
    return negative ? -*value : *value;
}

// An unreadable number and one out of range, such as 0 or 65536, both give no port, which leaves
// the fallback to the caller.
std::optional<int> portOf(std::u16string_view text) {
    const auto value = parseInteger(text);
    if (!value || *value < 1 || *value > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::u16string number(int value) {
    std::u16string out;
    const std::string digits = std::to_string(value);
    out.assign(digits.begin(), digits.end());
    return out;
}

// netsh matches a rule's program by its Windows path; Qt reports it with forward slashes.
std::u16string windowsPath(std::u16string_view path) {
    std::u16string out(path);
    for (char16_t& c : out) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return out;
}

std::u16string quotePowerShell(std::u16string_view text) {
    std::u16string out = u"'";
    for (const char16_t c : text) {
        out += c;
        if (c == u'\'') {
            out += u'\'';
        }
    }
    out += u'\'';
    return out;
}

// Widens unit by unit, which is right only for ASCII such as the base64 text passed in.
std::u16string fromAscii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

FirewallPorts FirewallPortsFromFields(std::u16string_view portField, std::u16string_view multicastField) {
    FirewallPorts ports;
    ports.tcp = portOf(portField).value_or(kDefaultTcpPort);
    // UDP starts out as the TCP port, so a multicast field without a usable port leaves both the
    // same.
    ports.udp = ports.tcp;
    const std::u16string_view multicast = trimmed(multicastField);
    const std::size_t colon = multicast.find(u':');
    if (colon != std::u16string_view::npos) {
        const std::u16string_view rest = multicast.substr(colon + 1);
        // Takes the piece between the first and second colon: "group:5000:x" gives 5000. Without a
        // second colon, find returns npos and substr takes the whole rest.
        if (const auto udp = portOf(rest.substr(0, rest.find(u':')))) {
            ports.udp = *udp;
        }
    }
    return ports;
}

std::vector<Command> FirewallCommands(std::u16string_view executablePath, const FirewallPorts& ports) {
    const std::u16string name = u"name=" + std::u16string(kRuleName);
    const std::u16string mdnsName = u"name=" + std::u16string(kMdnsRuleName);
    const std::u16string program = u"program=" + windowsPath(executablePath);
    // The order matters: deleting by name removes every rule so named, so a delete placed after
    // the adds would take the new rules away too.
    return {
        {u"netsh", u"advfirewall", u"firewall", u"delete", u"rule", name},
        {u"netsh", u"advfirewall", u"firewall", u"delete", u"rule", mdnsName},
        {u"netsh", u"advfirewall", u"firewall", u"add", u"rule", name, program, u"dir=IN", u"action=ALLOW",
         u"enable=YES", u"protocol=TCP", u"localport=" + number(ports.tcp)},
        {u"netsh", u"advfirewall", u"firewall", u"add", u"rule", name, program, u"dir=IN", u"action=ALLOW",
         u"enable=YES", u"protocol=UDP", u"localport=" + number(ports.udp)},
        {u"netsh", u"advfirewall", u"firewall", u"add", u"rule", mdnsName, u"dir=IN", u"action=ALLOW",
         u"enable=YES", u"protocol=UDP", u"localport=" + number(kMdnsPort)},
        {u"netsh", u"advfirewall", u"set", u"allprofiles", u"firewallpolicy", u"blockinbound,allowoutbound"},
    };
}

std::vector<std::u16string> FirewallCommandLines(std::u16string_view executablePath,
                                                 const FirewallPorts& ports) {
    // The quotes are part of the text here, whereas FirewallCommands keeps each argument as its
    // own unquoted element.
    const std::u16string quotedName = u"\"" + std::u16string(kRuleName) + u"\"";
    const std::u16string quotedMdns = u"\"" + std::u16string(kMdnsRuleName) + u"\"";
    const std::u16string program = u" program=\"" + windowsPath(executablePath) + u"\"";
    const std::u16string add = u"netsh advfirewall firewall add rule name=";
    const std::u16string allow = u" dir=IN action=ALLOW enable=YES protocol=";
    return {
        u"netsh advfirewall firewall delete rule name=" + quotedName,
        u"netsh advfirewall firewall delete rule name=" + quotedMdns,
        add + quotedName + program + allow + u"TCP localport=" + number(ports.tcp),
        add + quotedName + program + allow + u"UDP localport=" + number(ports.udp),
        add + quotedMdns + allow + u"UDP localport=" + number(kMdnsPort),
        u"netsh advfirewall set allprofiles firewallpolicy blockinbound,allowoutbound",
    };
}

std::u16string ElevatedScript(const std::vector<Command>& commands) {
    std::u16string script;
    for (const Command& command : commands) {
        // The call operator makes PowerShell run the quoted name as a program; without it the name
        // would be read as a plain string.
        script += u"& ";
        for (std::size_t i = 0; i < command.size(); ++i) {
            if (i > 0) {
                script += u' ';
            }
            script += quotePowerShell(command[i]);
        }
        script += u"\n";
    }
    script += u"Write-Host ''\nRead-Host 'Press Enter to close' | Out-Null\n";
    return script;
}

std::string EncodedCommand(std::u16string_view script) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    bytes.reserve(script.size() * 2);
    for (const char16_t c : script) {
        // Low byte first: 'A' (0x0041) becomes 0x41, 0x00.
        bytes += static_cast<char>(c & 0xff);
        bytes += static_cast<char>(c >> 8);
    }
    std::string out;
    // Each started group of three bytes gives four characters: 4 bytes reserve (4 + 2) / 3 * 4 =
    // 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The casts to uint8_t keep a byte of 0x80 or more from spreading its sign into the higher
        // bits. For the text "A" the bytes 0x41, 0x00 make the chunk 0x410000, the indexes 16, 16
        // and 0, and the output "QQA=".
        const std::uint32_t chunk = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                    (left > 1 ? std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 : 0) |
                                    (left > 2 ? std::uint32_t(std::uint8_t(bytes[i + 2])) : 0);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += left > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

std::vector<std::u16string> ElevatedLauncherArguments(std::u16string_view script) {
    // Base64 contains no single quote, so the encoded script fits between them unchanged.
    // -ErrorAction Stop turns a failed start into an error the catch block sees, which leads to
    // exit 1. Exit 0 says only that the start worked and the wait ended, not that the netsh
    // commands succeeded.
    const std::u16string launcher =
        u"try { Start-Process -FilePath powershell -Verb RunAs -Wait -ArgumentList "
        u"'-NoProfile','-ExecutionPolicy','Bypass','-EncodedCommand','" +
        fromAscii(EncodedCommand(script)) + u"' -ErrorAction Stop; exit 0 } catch { exit 1 }";
    return {u"-NoProfile", u"-Command", launcher};
}

} // namespace tavrimex::win
