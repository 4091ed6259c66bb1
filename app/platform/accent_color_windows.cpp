/*
 * Hands the colour read by win::ReadAccentColour to the coroutine interface; the read itself runs
 * without suspending.
 */
#include "platform/accent_color.h"

#include "accent_colour.h"

namespace tavrimex {

QCoro::Task<std::optional<quint32>> readSystemAccentColor() {
    co_return win::ReadAccentColour();
}

} // namespace tavrimex
