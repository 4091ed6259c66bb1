#pragma once

#include <QString>

namespace tavrimex {

// Pairing identifiers are 128 bits written as 32 hexadecimal digits (the form peers
// already store). Anything else from a peer is refused, so a stored identifier never
// carries arbitrary peer text.
inline constexpr int kPairIdLength = 32;

bool isValidPairId(const QString& pairId);

// A fresh identifier from the system's secure random generator, in lower case.
QString newPairId();

} // namespace tavrimex
