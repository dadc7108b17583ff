// Building and querying BSDFs makes no heap allocation once the path's pool has grown to
// its working size. The program replaces the global allocation functions to count calls.
#include "bsdf/bsdf_types.h"
#include "bsdf/principled_builder.h"
#include "bsdf_test_support.h"

#include <gtest/gtest.h>

#include "support/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>


using namespace VORTA_NS;
using namespace bsdf_test;

namespace {

// One path sample: a few hits with different materials, each BSDF evaluated, sampled
// through the lobe fold and asked for albedo and roughness; then the pool is reset.
float path_sample(sys::sample_pool& pool, test_sampler& sampler, int index)
{
    i_sampler_t* sp = &sampler;
    float sink = 0.0f;
    for (int hit = 0; hit < 6; ++hit) {
        principled_eval_t e;
        e.frame = identity_frame();
        e.roughness = (index + hit) % 3 == 0 ? 0.0f : 0.4f;
        e.opacity = hit % 2 ? 0.0f : 1.0f;
        e.clearcoat = hit % 3 == 1 ? 1.0f : 0.0f;
        e.eta = hit % 4 == 3 ? 1.0f / 1.5f : 1.0f;
        e.anisotropy = 0.3f;
        e.anisotropy_rotation = 0.1f;
        const i_bsdf* b = place_principled_bsdf(e, float4(0, 0, 1, 0), 0.1f * hit, pool);
        const float4 wo = polar(0.3f + 0.1f * hit, 0.5f), wi = polar(hit % 2 ? -0.6f : 0.6f, 2.0f);
        int mask = 0x7f;
        rgb_spec value, albedo;
        float pdf, roughness;
        bool valid;
        b->eval({&wo, &wi, &mask, &value, &pdf, &valid, &sp});
        b->eval_adjoint({&wo, &wi, &mask, &value, &pdf, &valid, &sp});
        b->albedo({&wo, &mask, &albedo, &valid, &sp});
        b->roughness({&mask, &roughness, &valid, &sp});
        sink += value.r() + pdf + albedo.g() + roughness + float(b->count_lobes(0x1f));
    }
    // A composite sampled through its lobe fold.
    const auto* dgmc = place_bsdf<composite_type<lobe_D, lobe_G, lobe_M, lobe_C>>(
        pool, float4(0, 0, 1, 0), identity_frame(),
        std::tuple{lobe_D{rgb_spec(0.5f), 0.5f}, lobe_G{rgb_spec(1.0f), fresnel_t{rgb_spec(0.66f), 0.66f}, {0.3f, 0.3f}},
                   lobe_M{rgb_spec(0.9f), fresnel_t{rgb_spec(0.66f), 0.66f}, {0.3f}},
                   lobe_C{rgb_spec(0.25f), fresnel_t{rgb_spec(1.5f), 1.5f}, {0.05f}}});
    const fold_sample_t s = sample_lobes<rgb_spec>(sample_variant::radiance, dgmc->lobes, 0x7f, polar(0.7f, 0.1f),
                                                   sampler.points(), sampler.points.next(), sampler.points);
    sink += s.pdf;
    // Scratch lists of the sample live in the pool too.
    std::vector<int, sys::pool_allocator<int>> scratch{sys::pool_allocator<int>(&pool)};
    for (int i = 0; i < 100; ++i)
        scratch.push_back(i);
    pool.reset();
    return sink;
}

} // namespace

TEST(bsdf_allocation, no_heap_allocation_after_warm_up)
{
    sys::sample_pool pool;
    test_sampler sampler(5);
    float sink = 0.0f;
    for (int i = 0; i < 100; ++i)
        sink += path_sample(pool, sampler, i);
    const long before = test_support::heap_allocations().load();
    for (int i = 0; i < 100000; ++i)
        sink += path_sample(pool, sampler, i);
    const long after = test_support::heap_allocations().load();
    EXPECT_EQ(after - before, 0);
    EXPECT_TRUE(std::isfinite(sink));
    EXPECT_GE(pool.block_count(), 1u);

    // The counter does count: a vector outside the pool allocates.
    std::vector<int> outside(10);
    EXPECT_GT(test_support::heap_allocations().load(), after);
}
