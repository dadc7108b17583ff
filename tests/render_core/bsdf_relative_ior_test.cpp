// The relative index of refraction across a surface, from the path's media.
#include "base/i_medium.h"
#include "bsdf/relative_ior.h"
#include "base/path_context.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VORTA_NS;

namespace {

// A medium with a fixed index and precedence: ior ignores the path context, the reference counts
// stay at 1 and query_interface always fails, so stack instances are enough.
struct test_medium final : i_medium_t {
    test_medium(float n, int p) : index(n), prec(p) {}
    bool query_interface(const plexo::guid_t&, void** out) override { *out = nullptr; return false; }
    long add_ref() override { return 1; }
    long release() override { return 1; }
    float ior(const path_context_t&) override { return index; }
    int get_precedence() override { return prec; }
    i_phase* sample(medium_sample_query_t&) override { return nullptr; }
    void transmittance(medium_transmittance_query_t&) override {}
    float index;
    int prec;
};

} // namespace

TEST(relative_ior, entering_leaving_and_passing_by_precedence)
{
    path_context_t ctx;
    // Glass and water share precedence 1, above vacuum's 0 and below the coating's 3. The bad and
    // nan_medium media carry invalid indices at precedence 2.
    test_medium vacuum(1.0f, 0), glass(1.5f, 1), water(1.33f, 1), coating(1.8f, 3), bad(-2.0f, 2),
        nan_medium(std::numeric_limits<float>::quiet_NaN(), 2);
    struct row {
        const char* name;
        medium_entry_t current;
        i_medium_t* below;
        i_medium_t* hit;
        float expected;
    };
    // Each expected value is the index on the incident side over the index beyond it. Entering
    // glass from vacuum gives 1/1.5 ≈ 0.667, and leaving glass into vacuum gives 1.5/1.
    const row rows[] = {
        {"leaving glass into vacuum", {&glass, 1}, &vacuum, &glass, 1.5f},
        {"entering glass from vacuum", {&vacuum, 0}, nullptr, &glass, 1.0f / 1.5f},
        {"water into glass of equal precedence: no change", {&water, 1}, &vacuum, &glass, 1.0f},
        {"glass into a higher-precedence coating", {&glass, 1}, &vacuum, &coating, 1.5f / 1.8f},
        {"inside the coating, glass does not count", {&coating, 3}, &glass, &glass, 1.0f},
        {"a negative index counts as 1", {&glass, 1}, &vacuum, &bad, 1.5f},
        {"an index that is not a number counts as 1", {&vacuum, 0}, nullptr, &nan_medium, 1.0f},
    };
    // Each row's name is printed when its value misses by more than 1e-5.
    for (const row& r : rows)
        EXPECT_NEAR(relative_ior(ctx, r.current, r.below, r.hit), r.expected, 1e-5f) << r.name;
}
