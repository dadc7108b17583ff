// Texture lookups, sampling and densities allocate nothing: every global operator new is
// counted while they run.

#include "ids.h"
#include "textures/checker_2d.h"
#include "textures/color.h"
#include "textures/env_texture.h"

#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include "support/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>


using namespace VORTA_NS;
using namespace texture_fixtures;
using namespace gilext;

// Counts global heap allocations across 100 rounds of 2D lookups, derivative lookups, spectrum and
// normal evaluation, sampling and densities. The rounds run on an image texture, an environment
// texture and a checker built from the image and a constant colour. Every interface is queried and
// the surface record built before the baseline count is read, so only the calls inside the loop
// are measured. The sink sums results from the calls, and it must end finite.
TEST(TextureAllocation, LookupsAndSamplingAllocateNothing)
{
    auto level = tiled<rgb8_pixel_t>(32, 16, [](int x, int y) { return rgb8_pixel_t(std::uint8_t(8 * x), std::uint8_t(16 * y), 50); });
    auto image = image_texture({level, uniform<rgb8_pixel_t>(1, 1, rgb8_pixel_t(1, 2, 3))}, simd::float4(1.0f), placement_mapping(2, 2, 30));
    plexo::iptr<i_param_t> environment;
    env_texture_t::create(environment, core_image({level}), simd::float4(1.0f));
    plexo::iptr<i_param_t> c;
    color_t::create(c, simd::float4(0.5f));
    plexo::iptr<i_param_t> board;
    checker_2d_t::create(board, image, c, identity_mapping());

    auto numeric = ask<i_2d_numeric_t>(board, iid_2d_numeric);
    auto spectrum = ask<i_2d_spectrum_t>(image, iid_2d_spectrum);
    auto surface_spectrum = ask<i_surface_spectrum_t>(board, iid_surface_spectrum);
    auto surface_normal = ask<i_surface_normal_t>(image, iid_surface_normal);
    auto samplable = ask<i_2d_samplable_t>(image, iid_2d_samplable);
    auto env_spectrum = ask<i_2d_spectrum_t>(environment, iid_2d_spectrum);
    auto latlong = ask<i_latlong_samplable_t>(environment, iid_latlong_samplable);
    ASSERT_TRUE(numeric && spectrum && surface_spectrum && surface_normal && samplable && env_spectrum && latlong);
    // Built once outside the loop, with uv (0.3, 0.6) and derivatives 0.01.
    const surface_record_t hit = hit_at(0.3f, 0.6f, 0.01f);

    const long before = test_support::heap_allocations().load();
    ASSERT_GT(before, 0);  // the counting operator new is the one in use
    float sink = 0;
    for (int i = 0; i < 100; ++i) {
        // u runs from 0 to 0.013·99 = 1.287, so the last rounds read past 1 and exercise the wrap,
        // while v falls from 1 to 0.307.
        const float u = 0.013f * float(i), v = 1.0f - 0.007f * float(i);
        // fp is the footprint {0.01, 0, 0, 0.02}. numbers stay inside [0, 1): u·0.5 peaks at
        // 0.6435, and v·0.9 lies between 0.276 and 0.9.
        const float uv[2] = {u, v}, fp[4] = {0.01f, 0, 0, 0.02f}, numbers[2] = {u * 0.5f, v * 0.9f};
        // Aligned to 16 bytes as in the fixtures, since spectrum and normal calls write four lanes
        // here.
        alignas(16) float out[4];
        float value = 0, d[2];
        sink += numeric_2d(*numeric, u, v, 0.05f);
        numeric->lookup_derivatives({uv, fp, &value, d, nullptr});
        spectrum->lookup_spectrum({uv, fp, out, nullptr, nullptr});
        sink += spectrum->mean();
        surface_spectrum->evaluate_spectrum({&hit, out, nullptr});
        surface_normal->evaluate_normal({&hit, out, nullptr});
        samplable->sample({numbers, out, nullptr});
        samplable->pdf({uv, &value, nullptr});
        env_spectrum->lookup_spectrum({uv, fp, out, nullptr, nullptr});
        sink += latlong->sample({numbers, out, nullptr});
        latlong->pdf({uv, &value, nullptr});
        sink += out[0] + value + d[0];
    }
    // The difference must be exactly zero, so any operator new reached during the loop fails the
    // test.
    EXPECT_EQ(test_support::heap_allocations().load() - before, 0);
    EXPECT_TRUE(std::isfinite(sink));
}
