#include "platform/accent_color.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrimex;

TEST(AccentColorTest, PortalColoursMapToArgb) {
    EXPECT_EQ(accentFromRgbDoubles(1.0, 0.0, 0.0), 0xFFFF0000u);
    EXPECT_EQ(accentFromRgbDoubles(0.2, 0.4, 0.6), 0xFF336699u);
    // The portal reports (-1, -1, -1) or out-of-range values when no accent is set.
    EXPECT_FALSE(accentFromRgbDoubles(-1.0, -1.0, -1.0));
    EXPECT_FALSE(accentFromRgbDoubles(0.5, 1.5, 0.5));
    EXPECT_FALSE(accentFromRgbDoubles(std::numeric_limits<double>::quiet_NaN(), 0, 0));
}
