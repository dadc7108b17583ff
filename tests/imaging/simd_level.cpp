// The kernel-variant index by processor capability level.

#include "imaging/simd_level.h"

#include "os/cpu_level.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The fake capability source: forced_level is the value handed back, and probes counts every call,
// so the test can tell whether simd_level asks again or reuses an earlier answer.
std::atomic<std::uint32_t> forced_level{0};
std::atomic<int> probes{0};
std::uint32_t forced() { ++probes; return forced_level.load(); }

TEST(simd_level, follows_the_capability_level_at_every_call)
{
    // Installs the fake source and keeps the one it replaces, which is restored at the end.
    const auto previous = gilext::set_cpu_level_source(&forced);
    // The cases put the steps between levels 4 and 5, 10 and 11, and 12 and 13, and the largest
    // 32-bit value must still give index 3.
    const struct { std::uint32_t level; int index; } cases[] = {
        {0, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {10, 1}, {11, 2}, {12, 2}, {13, 3}, {14, 3}, {0xFFFFFFFFu, 3},
    };
    for (const auto& c : cases) {
        forced_level = c.level;
        EXPECT_EQ(gilext::simd_level(), c.index) << c.level;
    }
    // nothing is cached: every call asks again
    probes = 0;
    gilext::simd_level();
    gilext::simd_level();
    EXPECT_EQ(probes.load(), 2);
    gilext::set_cpu_level_source(previous);
}

TEST(simd_level, restoring_the_probe_reads_this_processor)
{
    // With nullptr installed, the index must be the one simd_level_for gives for os::cpu_level()
    // on this machine.
    gilext::set_cpu_level_source(nullptr);
    const int index = gilext::simd_level();
    EXPECT_GE(index, 0);
    EXPECT_LE(index, 3);
    EXPECT_EQ(index, gilext::simd_level_for(os::cpu_level()));
}

} // namespace
