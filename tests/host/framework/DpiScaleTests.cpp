#include "framework/DpiScale.h"
#include <gtest/gtest.h>

namespace {
TEST(ScaleForDpi, RoundsToTheNearestPixelAtEachDisplayScale) {
    struct Case {
        int length;
        unsigned dpi;
        int expected;
    } cases[] = {
        {440, 96, 440},
        {440, 120, 550},
        {440, 144, 660},
        {440, 168, 770},
        {440, 192, 880},
        {440, 240, 1100},
        {165, 144, 248}, // 247.5: a half goes up
        {45, 120, 56},   // 56.25
        {45, 168, 79},   // 78.75
        {32, 120, 40},
        {32, 144, 48},
        {32, 168, 56},
        {2, 144, 3},
        {1, 120, 1},
        {-3, 144, -5}, // -4.5: away from zero, as its mirror image
        {0, 192, 0},
        {440, 0, 440},            // an unknown density leaves the length
        {2000000, 480, 10000000}, // no overflow on the way
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::ScaleForDpi(c.length, c.dpi), c.expected) << c.length << " at " << c.dpi << " dpi";
}

} // namespace
