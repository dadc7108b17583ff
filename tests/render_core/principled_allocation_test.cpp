// Making a principled surface's BSDFs allocates nothing from the heap once the path's pool
// has grown to its working size. The program replaces the global allocation functions to
// count calls.
#include "base/material.h"
#include "bsdf/bsdf.h"
#include "bsdf_test_support.h"
#include "base/path_context.h"
#include "base/path_media.h"
#include "base/surface_record.h"
#include "media/dielectric.h"
#include "media/vacuum.h"
#include "principled_fixture.h"

#include <gtest/gtest.h>

#include "support/heap_counter.h"

#include <cmath>

using namespace VORTA_NS;
using namespace principled_fixture;

TEST(principled_allocation, no_heap_allocation_after_warm_up)
{
    sys::sample_pool pool;
    bsdf_test::test_sampler sampler(3);
    auto vacuum = vacuum_t::create(0);
    auto glass = dielectric_t::create(1, 1.5f);

    // A clear-coated, half transparent, anisotropic glass surface: every lobe slot filled.
    principled_params_t p = defaults();
    p.opacity = numeric(0.5f);
    p.clearcoat = numeric(1.0f);
    p.anisotropy = numeric(0.4f);
    p.anisotropy_rotation = numeric(0.2f);
    plexo::iptr<i_surface_scattering_t> surface;
    principled_t::create(surface, p);
    plexo::iptr<i_material_t> material;
    material_t::create(material, surface, surface, nullptr, glass, nullptr, nullptr);

    surface_record_t hit;
    hit.ng = hit.ns = float4(0, 0, 1, 0);
    hit.s = float4(1, 0, 0, 0);
    hit.t = float4(0, 1, 0, 0);
    hit.material = material.get();
    const RTCRay ray{};

    float sink = 0.0f;
    const auto path_sample = [&](int i) {
        path_context_t ctx{&pool, path_media_t::create(pool, vacuum.get()), &sampler, 0.1f * float(i % 5)};
        if (i % 2)
            toggle_medium(ctx.media->top(), material.get(), glass.get());
        for (int bounce = 0; bounce < 4; ++bounce) {
            sink += surface->make_bsdf(ray, hit, ctx)->count_lobes(0x7f);
            sink += surface->make_shadow_bsdf(ray, hit, ctx)->count_lobes(0x42);
        }
        pool.reset();
    };
    for (int i = 0; i < 100; ++i)
        path_sample(i);
    const long before = test_support::heap_allocations().load();
    for (int i = 0; i < 20000; ++i)
        path_sample(i);
    EXPECT_EQ(test_support::heap_allocations().load() - before, 0);
    EXPECT_TRUE(std::isfinite(sink));
    EXPECT_GT(sink, 0.0f);
}
