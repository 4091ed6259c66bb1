#pragma once

#include "encodable_value.h"

#include <QVariant>

namespace tavrimex {

// Conversion between Qt values and codec values at the app's end of the channel. Both throw
// HostChannelError for what the other side cannot carry.
codec::EncodableValue toEncodable(const QVariant& value);
QVariant fromEncodable(const codec::EncodableValue& value);

} // namespace tavrimex
