#pragma once

#include <QString>

namespace tavrimex {

// A new time-based (version 1) UUID as 32 lower-case hex digits, without hyphens.
QString newTimeUuidHex();

} // namespace tavrimex
