#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace tavrimex {

// Thrown by ipv4ToInt for text that is not a dotted IPv4 address.
class Ipv4FormatError : public std::invalid_argument {
public:
    explicit Ipv4FormatError(const QString& text);
};

// Dotted text of exactly four decimal parts, each 0..255, as a 32-bit value (first part
// in the most significant byte); none for anything else.
std::optional<quint32> parseIpv4(const QString& text);

// Like parseIpv4, but an address that does not parse is an error (Ipv4FormatError).
quint32 ipv4ToInt(const QString& text);

// Dotted text of the four bytes of the value, most significant first.
QString ipv4FromInt(quint32 value);

// True when the text is a dotted IPv4 address (parseIpv4 accepts it).
bool isIpv4Text(const QString& text);

// 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16. Link-local and public addresses are not private.
bool isPrivateIpv4(const QString& text);

// 169.254.0.0/16.
bool isLinkLocalIpv4Text(const QString& text);

// An address worth probing in a sweep: it parses and its last byte is neither 0 nor 255.
bool isScannableHost(const QString& text);

// The first address of each distinct /24, in the order in which the /24s first occur.
// Throws Ipv4FormatError for an address that does not parse.
QStringList onePerSubnet(const QStringList& addresses);

// The hosts of the /24 of the interface address that a subnet sweep probes: .1 to .254
// without the interface address itself and the excluded addresses (favourites, listed
// peers). When nothing is left, the interface address alone. Throws Ipv4FormatError.
QStringList subnetSweepHosts(const QString& interfaceAddress, const QSet<QString>& excluded);

} // namespace tavrimex
