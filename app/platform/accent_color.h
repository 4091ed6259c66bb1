#pragma once

#include <QCoroTask>

#include <optional>

namespace tavrimex {

// The system's accent colour as 0xAARRGGBB, or none when the system offers none. Never fails.
// Windows: the DWM accent colour; Linux: the desktop portal's "accent-color" setting.
QCoro::Task<std::optional<quint32>> readSystemAccentColor();

// Portal colours are three doubles in 0..1; values outside that range mean "not set".
std::optional<quint32> accentFromRgbDoubles(double r, double g, double b);

} // namespace tavrimex
