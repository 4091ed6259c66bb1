/*
 * Checks and creates pairing identifiers of one fixed length.
 */
#include "network/protocol/pair_id.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace tavrimex {

bool isValidPairId(const QString& pairId) {
    if (pairId.size() != kPairIdLength) {
        return false;
    }
    for (const QChar c : pairId) {
        // Compares ASCII ranges because QChar::isDigit would also accept digits of other scripts.
        // Upper case passes although newPairId writes lower case.
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex) {
            return false;
        }
    }
    return true;
}

QString newPairId() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // The size is in bytes: 4 words of 4 bytes give 16, and toHex turns each into two digits, 32
    // in all.
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace tavrimex
