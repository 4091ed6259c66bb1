#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// How promising an address of a resolved peer is, seen from this computer: the peer's
// known address 1000, same /24 as local address j 900 - j, same /16 700 - j, private 300,
// link-local 100, anything else 0.
int scoreCandidateAddress(const QString& address, const QStringList& localIps,
                          const std::optional<QString>& knownIp);

// The candidate addresses of a resolved service: the "ip4" TXT pieces (trimmed), then the
// resolved host addresses, each once, keeping only dotted IPv4 addresses.
QStringList collectCandidateAddresses(const std::optional<QString>& ip4Txt, const QStringList& hostAddresses);

// The candidates by score, highest first; equal scores keep their order.
QStringList rankCandidateAddresses(const QStringList& candidates, const QStringList& localIps,
                                   const std::optional<QString>& knownIp);

} // namespace tavrimex
