#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// Longest alias and device model kept from a description of a device, in characters. Both
// are shown on one line and written into every log line, history entry and stored record of
// the device; nothing else bounds what a peer sends (an answer may hold a megabyte), and
// laying out, storing and logging such a text stalled the whole app.
inline constexpr int kMaxAliasLength = 64;
inline constexpr int kMaxDeviceModelLength = 64;
// MAC addresses kept from a description, and the length of each: a computer has a few
// adapters, and the list goes into the same log lines and records.
inline constexpr int kMaxMacAddresses = 16;
inline constexpr int kMaxMacAddressLength = 32;

// The text cut to at most maxCharacters characters (Unicode code points), at the end of a
// whole character: never inside a surrogate pair, and where possible not inside a cluster
// that reads as one letter (a letter with its marks, an emoji sequence). A shorter text
// comes back as it is.
QString cutToCharacters(const QString& text, int maxCharacters);

QString cutAlias(const QString& alias);
std::optional<QString> cutDeviceModel(const std::optional<QString>& deviceModel);
std::optional<QStringList> cutMacAddresses(const std::optional<QStringList>& macAddresses);

} // namespace tavrimex
