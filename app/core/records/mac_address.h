#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace tavrimex {

// A text that is no MAC address where one is required; input() is the text.
class MacFormatError : public std::invalid_argument {
public:
    MacFormatError(const std::string& message, QString input = {})
        : std::invalid_argument(message), m_input(std::move(input)) {}
    const QString& input() const { return m_input; }

private:
    QString m_input;
};

// "00:1a:2b:3c:4d:5e" from any text with exactly 12 hex digits once everything else
// is removed ("00-1A-2B-3C-4D-5E", "001A.2B3C.4D5E"); nothing otherwise.
std::optional<QString> normalizeMac(const QString& text);

// Every MAC address written as six hex pairs joined by ':' or '-' in the text, normalised,
// in the order found, without repeats and without the all-zero and broadcast addresses.
QStringList extractMacAddresses(const QString& text);

// 6 x 0xFF then the address 16 times (102 bytes). Throws MacFormatError.
QByteArray buildMagicPacket(const QString& macText);

// The MAC as written into log lines: normalised when it is a valid address, else as stored.
QString macForLog(const QString& macText);
QString macsForLog(const QStringList& macTexts);

} // namespace tavrimex
