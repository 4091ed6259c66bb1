/*
 * Decides whether typed text is a usable device address and splits it into host and port. The text
 * is cut at colons, the host must pass as an IPv4 address or a host name, and a port is checked
 * last. More than one colon is refused, which rules out IPv6 literals.
 */
#include "ui/devices/device_address.h"

#include <QStringList>

namespace tavrimex {

namespace {

// QChar::isDigit would also accept digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool allDigits(const QString& text) {
    // The empty check matters because all_of is true for an empty range; without it "host:" would
    // pass as having a port.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

bool isIpv4(const QString& host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        // At most three digits, so no overflow and no "0000001" forms.
        if (!allDigits(part) || part.size() > 3 || part.toInt() > 255) {
            return false;
        }
    }
    return true;
}

bool isHostLabel(const QString& label) {
    if (label.isEmpty() || label.size() > kMaxHostLabelLength || label.front() == u'-' ||
        label.back() == u'-') {
        return false;
    }
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'-';
    });
}

bool isHostName(const QString& host) {
    if (host.isEmpty() || host.size() > kMaxHostNameLength) {
        return false;
    }
    const QStringList labels = host.split(u'.');
    // Dotted numbers that are no IPv4 address ("999.1.1.1", "1.2.3") are typing errors,
    // not names.
    if (std::all_of(labels.begin(), labels.end(), allDigits)) {
        return false;
    }
    return std::all_of(labels.begin(), labels.end(), isHostLabel);
}

} // namespace

std::optional<DeviceAddress> parseDeviceAddress(const QString& text, int defaultPort) {
    const QStringList pieces = text.split(u':');
    if (pieces.size() > 2) {
        return std::nullopt;
    }
    const QString& host = pieces.front();
    if (!isIpv4(host) && !isHostName(host)) {
        return std::nullopt;
    }
    int port = defaultPort;
    if (pieces.size() == 2) {
        const QString& portText = pieces.back();
        // Five digits at most keep toInt from overflowing; 65536 to 99999 pass here and fail the
        // range check below.
        if (!allDigits(portText) || portText.size() > 5) {
            return std::nullopt;
        }
        port = portText.toInt();
        if (port < 1 || port > 65535) {
            return std::nullopt;
        }
    }
    return DeviceAddress{host, port};
}

} // namespace tavrimex
