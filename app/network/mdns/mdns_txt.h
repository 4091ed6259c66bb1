#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// The DNS-SD service type of every installation.
inline constexpr char kMdnsServiceType[] = "_kestro-tavrimex._tcp";
// The service name used when the device name is blank.
inline constexpr char kDefaultMdnsServiceName[] = "Tavrimex";
// Longest "ip4" TXT value: a TXT string holds 255 bytes, of which "ip4=" takes four.
inline constexpr int kMaxIp4TxtLength = 251;
// A DNS label (the service instance name is one) holds at most 63 bytes.
inline constexpr int kMaxDnsLabelBytes = 63;

// TXT attributes in the order they are published; a key without a value (a boolean
// attribute) has a null value.
using TxtEntries = QList<QPair<QString, QString>>;

// The IPv4 addresses joined by ",", stopping before the first one that would make the text
// longer than kMaxIp4TxtLength; none when no address fits (the entry is left out).
std::optional<QString> buildIp4TxtValue(const QStringList& localIps);

// "v" = "P10", "fp" = the fingerprint, "ip4" = the local addresses (when any), in that order.
TxtEntries buildServiceTxt(const QString& fingerprint, const QStringList& localIps);

// The published instance name: the device name as stored, "Tavrimex" when it is blank,
// cut to the 63-byte label limit without splitting a UTF-8 sequence.
QString mdnsServiceName(const QString& deviceName);

// The longest prefix of the text whose UTF-8 form fits in maxBytes, cut at a code point.
QString truncateUtf8(const QString& text, int maxBytes);

// The own mDNS host name of an installation, "tavrimex-" + the first 8 hexadecimal digits
// of its fingerprint, so two installations on one machine do not claim the same name.
QString mdnsHostName(const QString& fingerprint);

// Reads the TXT strings of a resolved service ("key=value" or "key"). Keys compare
// without letter case; of repeated keys the first counts; a string without a key is skipped.
TxtEntries parseTxtStrings(const QList<QByteArray>& strings);

// The value of a key (letter case ignored); none when the key is missing or has no value.
std::optional<QString> txtValue(const TxtEntries& entries, const QString& key);

} // namespace tavrimex
