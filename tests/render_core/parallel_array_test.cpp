// The film arrays: growth value-initialises the new elements (in parallel blocks for large
// arrays), a smaller size keeps the storage, and a later growth within it re-initialises
// only the elements beyond the current size.

#include "sys/parallel_array.h"

#include "simd/float4.h"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cstdint>

using namespace VORTA_NS;
using simd::float4;

namespace {

// Every element in [first, last) has all four lanes equal to v.
template <class Array>
::testing::AssertionResult all_lanes(const Array& a, std::size_t first, std::size_t last, float v)
{
    for (std::size_t i = first; i < last; ++i)
        for (int k = 0; k < 4; ++k)
            if (a[i][k] != v)
                return ::testing::AssertionFailure() << "element " << i << " lane " << k << " is " << a[i][k];
    return ::testing::AssertionSuccess();
}

// Sizes below, at and far above the parallel block (the largest beyond a huge page).
template <sys::page_kind Pages>
void check_growth_and_shrinking()
{
    SCOPED_TRACE(Pages == sys::page_kind::huge ? "huge pages" : "ordinary pages");
    for (std::size_t n : {std::size_t(1), std::size_t(1000), std::size_t(16384), std::size_t(300001)}) {
        sys::parallel_array<float4, Pages> a;
        a.resize(n);
        ASSERT_EQ(a.size(), n);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % 64, 0u);
        ASSERT_TRUE(all_lanes(a, 0, n, 0.0f)) << n;

        a.fill(0, n, float4(7.0f));
        const float4* storage = a.data();
        a.resize(n / 2);
        EXPECT_EQ(a.data(), storage) << "a smaller size reallocated";
        EXPECT_TRUE(all_lanes(a, 0, n / 2, 7.0f)) << "a smaller size changed the kept elements";

        // Back to n within the capacity: the kept half stays, the rest is fresh.
        a.resize(n);
        EXPECT_EQ(a.data(), storage);
        EXPECT_TRUE(all_lanes(a, 0, n / 2, 7.0f)) << n;
        EXPECT_TRUE(all_lanes(a, n / 2, n, 0.0f)) << n;
    }
}

TEST(ParallelArray, GrowthValueInitialisesAndShrinkingKeepsTheStorage)
{
    // In an arena of several workers, for storage in either kind of page.
    tbb::task_arena arena(4);
    arena.execute([] {
        check_growth_and_shrinking<sys::page_kind::huge>();
        check_growth_and_shrinking<sys::page_kind::ordinary>();
    });
}

TEST(ParallelArray, OverwriteSizingAndFillRanges)
{
    sys::parallel_array<float> a;
    a.resize_for_overwrite(50000);
    EXPECT_EQ(a.size(), 50000u);
    a.fill(0, 50000, 2.0f);
    a.fill(100, 40000, -1.0f);
    EXPECT_EQ(a[99], 2.0f);
    EXPECT_EQ(a[100], -1.0f);
    EXPECT_EQ(a[39999], -1.0f);
    EXPECT_EQ(a[40000], 2.0f);
    float* storage = a.data();
    a.resize_for_overwrite(10);
    EXPECT_EQ(a.data(), storage);
    EXPECT_EQ(a.size(), 10u);
    a.resize(0);
    EXPECT_TRUE(a.empty());
}

} // namespace
