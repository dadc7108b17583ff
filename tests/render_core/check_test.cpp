/*
 * Checks the debug invariant macro and how vectors print in test failures. A failed check must
 * abort with the condition and the file name, and a release build must never evaluate the
 * condition. Every lane of a SIMD value and every vector component must be printed.
 */
#include "math/vec.h"
#include "simd/float4.h"
#include "sys/check.h"

#include <gtest/gtest.h>

namespace {

using namespace VORTA_NS;

TEST(invariant_check, a_broken_invariant_stops_a_checked_build_naming_the_condition)
{
#if VORTA_DCHECK_ON
    const int lanes = 3;
    // The death test matches the message text and this file's name.
    EXPECT_DEATH(VORTA_DCHECK(lanes == 4), "check failed: lanes == 4 at .*check_test.cpp");
#else
    GTEST_SKIP() << "checks are off in release builds";
#endif
}

TEST(invariant_check, a_kept_invariant_passes_and_a_release_build_never_evaluates_the_condition)
{
    int evaluated = 0;
    // The side effect counts evaluations: 1 with checks on, 0 with them off.
    VORTA_DCHECK(++evaluated == 1);
    EXPECT_EQ(evaluated, VORTA_DCHECK_ON ? 1 : 0);
}

TEST(vector_printing, failures_show_every_lane_or_component)
{
    EXPECT_EQ(::testing::PrintToString(simd::float4(1.0f, 2.5f, -3.0f, 0.0f)), "(1, 2.5, -3, 0)");
    EXPECT_EQ(::testing::PrintToString(simd::int4(1, -2, 3, 4)), "(1, -2, 3, 4)");
    EXPECT_EQ(::testing::PrintToString(math::vec2f(0.5f, 1.0f)), "(0.5, 1)");
    EXPECT_EQ(::testing::PrintToString(math::vec3<int>{1, 2, 3}), "(1, 2, 3)");
}

} // namespace
