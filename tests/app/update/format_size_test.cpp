/*
 * Tests format_size, which steps through B, KB, MB, GB and TB by 1024 and stops at TB with two
 * decimals. It also tests add_sizes, which clamps totals at the largest 64-bit value.
 */
#include "app/update/format_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(FormatSize, ShowsTwoDecimalsAndTheUnit)
{
    struct size_case {
        std::uint64_t bytes;
        const char* text;
    };
    // For example, 1536 / 1024 gives 1.50 KB, and 2^50 bytes stays in TB as 1024.00.
    const size_case cases[] = {
        {0, "0.00 B"},
        {1023, "1023.00 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1572864, "1.50 MB"},
        {1048576, "1.00 MB"},
        {1610612736, "1.50 GB"},
        {1099511627776, "1.00 TB"},
        {1125899906842624, "1024.00 TB"},
        // Each step divides what the step before left whole: 1 MB + 1023 bytes is 1.00 MB.
        {1048576 + 1023, "1.00 MB"},
        {std::numeric_limits<std::uint64_t>::max(), "16777216.00 TB"},
    };
    for (const size_case& c : cases)
        EXPECT_EQ(app::format_size(c.bytes), c.text) << c.bytes;
}

TEST(FormatSize, TotalsSaturate)
{
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t half = std::uint64_t(1) << 63;
    EXPECT_EQ(app::add_sizes(2, 3), 5u);
    // 2^63 + (2^63 - 1) is exactly the largest value, and one more overflows and is clamped to it.
    EXPECT_EQ(app::add_sizes(half, half - 1), largest);
    EXPECT_EQ(app::add_sizes(half, half), largest);
    EXPECT_EQ(app::add_sizes(largest, 1), largest);
    EXPECT_EQ(app::add_sizes(1, largest), largest);
}

} // namespace
