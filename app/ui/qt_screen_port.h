#pragma once

#include "core/desktop/window_port.h"

namespace tavrimex {

// The displays as Qt lists them; the visible area is the screen's available geometry
// (without panels and docks), in device-independent pixels.
class QtScreenPort final : public ScreenPort {
public:
    std::vector<DisplayInfo> displays() const override;
    DisplayInfo primaryDisplay() const override;
};

} // namespace tavrimex
