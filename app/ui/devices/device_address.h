#pragma once

#include <QString>

#include <optional>

namespace tavrimex {

// What the add-by-address field may hold: an IPv4 address or a host name, optionally
// followed by ":" and a port. The text becomes the authority of an https URL, so anything
// that could reach its path, query, fragment or user part ("/", "?", "#", "@", blanks)
// is refused here rather than sent.
struct DeviceAddress {
    QString host;
    int port = 0;

    bool operator==(const DeviceAddress&) const = default;
};

inline constexpr int kMaxHostNameLength = 253;
inline constexpr int kMaxHostLabelLength = 63;

// The address exactly as typed (no trimming), with `defaultPort` when none is given; none
// when the text is not such an address (an empty port, a port outside 1..65535 included).
std::optional<DeviceAddress> parseDeviceAddress(const QString& text, int defaultPort);

} // namespace tavrimex
