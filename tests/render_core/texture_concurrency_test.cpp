// Run under ThreadSanitizer (label tsan): eight threads ask one image for its distributions
// for the first time and then look up and sample shared textures.

#include "ids.h"
#include "textures/env_texture.h"

#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace VORTA_NS;
using namespace texture_fixtures;
using namespace gilext;

// Starts eight threads that spin until all have started, so their first requests for the image's
// two distributions overlap. Each thread then queries texture and environment interfaces and runs
// 2000 rounds of numeric, colour, normal, sampling and density calls on the shared objects. The
// image texture and the environment share one image, so both distribution getters are reached
// through both textures. After joining, every thread must have seen the same distribution pointers
// and produced a finite sum.
TEST(TextureConcurrency, EightThreadsShareImagesAndTextures)
{
    auto level = tiled<rgb16_pixel_t>(64, 32, [](int x, int y) {
        return rgb16_pixel_t(std::uint16_t(1000 * x), std::uint16_t(2000 * y), 777);
    });
    auto image = core_image({level, uniform<rgb16_pixel_t>(1, 1, rgb16_pixel_t(5, 5, 5))});
    plexo::iptr<i_param_t> texture;
    image_texture_t::create(texture, image, simd::float4(1.0f), placement_mapping(3, 3, 45));
    plexo::iptr<i_param_t> environment;
    env_texture_t::create(environment, image, simd::float4(2.0f));
    ASSERT_TRUE(texture && environment);

    constexpr int threads = 8;
    std::atomic<int> ready{0};
    // Each thread writes only its own slot, so these vectors need no lock, and join makes every
    // write visible to the checks below.
    std::vector<const void*> distributions(threads), latlong(threads);
    std::vector<double> sums(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop variable moves on while the thread runs;
        // everything else is shared by reference.
        pool.emplace_back([&, t] {
            ++ready;
            // Busy-waits with yield until all eight threads have incremented ready, so the getter
            // calls start as close together as possible.
            while (ready.load() < threads)
                std::this_thread::yield();
            // The first requests race: exactly one build each.
            distributions[t] = image->get_distribution().get();
            auto samplable = ask<i_2d_samplable_t>(texture, iid_2d_samplable);
            auto env_sampler = ask<i_latlong_samplable_t>(environment, iid_latlong_samplable);
            latlong[t] = image->get_latlong_distribution().get();
            auto numeric = ask<i_2d_numeric_t>(texture, iid_2d_numeric);
            auto spectrum = ask<i_2d_spectrum_t>(environment, iid_2d_spectrum);
            auto normal = ask<i_surface_normal_t>(texture, iid_surface_normal);
            double sum = 0;
            for (int i = 0; i < 2000; ++i) {
                // Both coordinates step through thousandths in [0, 0.999], and the + t term gives
                // each thread its own u sequence. For example, i = 1 and t = 2 give u = 0.039 and
                // v = 0.091.
                const float u = float((i * 37 + t) % 1000) / 1000.0f, v = float((i * 91) % 1000) / 1000.0f;
                const float uv[2] = {u, v}, numbers[2] = {v, u};
                alignas(16) float out[4];
                float density = 0;
                sum += numeric_2d(*numeric, u, v, 0.01f);
                sum += colour_2d(*spectrum, u, v)[1];
                const surface_record_t hit = hit_at(u, v);
                normal->evaluate_normal({&hit, out, nullptr});
                samplable->sample({numbers, out, nullptr});
                // The density is asked at the uv the sampler has just written into out.
                samplable->pdf({out, &density, nullptr});
                sum += density;
                sum += env_sampler->sample({numbers, out, nullptr});
                env_sampler->pdf({uv, &density, nullptr});
                sum += density;
            }
            float mean[2];
            env_sampler->mean_sample_uv(mean);
            // Adds the environment's mean sample u so that call is also made concurrently.
            sums[t] = sum + mean[0];
        });
    }
    for (auto& th : pool)
        th.join();
    for (int t = 0; t < threads; ++t) {
        // Equal pointers in every slot show that one distribution object was handed to all eight
        // threads.
        EXPECT_EQ(distributions[t], distributions[0]);
        EXPECT_EQ(latlong[t], latlong[0]);
        EXPECT_TRUE(std::isfinite(sums[t]));
    }
    // The 64 x 32 level has pixels, so a distribution exists and is not null.
    EXPECT_NE(distributions[0], nullptr);
}
