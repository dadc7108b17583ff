// A path-traced render repeats: every tile draws its sample values from the pass and its
// own position, never from the worker that renders it. Without guided sampling the
// published image is the same bits for any number of workers; with it, the guiding trees
// sum their records in the order the workers deliver them, so only a lone worker repeats
// bit for bit (several agree in expectation, which the estimator tests check).

#include "path_tracing_fixture.h"

#include <tbb/task_arena.h>

#include <cstring>
#include <vector>

using namespace path_tracing_fixture;

namespace {

constexpr int width = 64, height = 48;

class path_tracing_repeat_test : public render_test {
protected:
    void SetUp() override
    {
        render_test::SetUp();
        add_camera(vec3f(0, -6, 2), vec3f(0, 0, 0.8f), 40.0f, vec3f(0, 0, 1));
        // A sky brighter towards the zenith, and a rough glass ball beside a diffuse one on
        // a floor: light sampling, BSDF sampling, refraction and Russian roulette all draw.
        add_environment_picture(32, 16, [](float theta, float) {
            const float g = 0.3f + std::cos(theta) * std::cos(theta);
            return vec3f(g, g, 1.2f * g);
        });
        add_plane("Floor", vec3f(0, 0, 0), 12.0f);
        add_sphere("Ball", vec3f(-0.8f, 0, 0.7f), 0.7f);
        add_sphere("Glass", vec3f(0.8f, 0, 0.7f), 0.7f,
                   principled({{sp::_basecolor_, 1.0f}, {sp::_opacity_, 0.0f}, {sp::_roughness_, 0.3f},
                               {sp::_metallic_, 0.0f}},
                              {{sp::_medium_, plexo::any_map{{sp::_type_, sp::_principled_medium_},
                                                             {sp::_ior_, 1.5f}}}}));
    }

    // The published image after `passes` passes of a new integrator run by `workers` workers.
    std::vector<float> render(int workers, bool guided, int passes)
    {
        std::vector<float> pixels;
        tbb::task_arena arena(workers);
        arena.execute([&] {
            prepare_scene(width, height);
            auto integrator = make_integrator(width, height);
            integrator->set_guided_sampling(guided);
            run_passes(*integrator, passes);
            auto& buffer = *integrator->get_render_buffer();
            std::lock_guard lock(buffer.mutex);
            for (const auto& p : buffer.pixels)
                for (int c = 0; c < 4; ++c)
                    pixels.push_back(p[c]);
        });
        return pixels;
    }
};

bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(path_tracing_repeat_test, without_guided_sampling_any_worker_count_gives_the_same_bits)
{
    constexpr int passes = 10;
    const std::vector<float> one = render(1, false, passes);
    ASSERT_EQ(one.size(), std::size_t(4 * width * height));
    EXPECT_TRUE(same_bits(one, render(1, false, passes))) << "two runs with one worker";
    const std::vector<float> four = render(4, false, passes);
    EXPECT_TRUE(same_bits(one, four)) << "one worker against four";
    EXPECT_TRUE(same_bits(four, render(4, false, passes))) << "two runs with four workers";
}

TEST_F(path_tracing_repeat_test, guided_render_with_one_worker_repeats)
{
    constexpr int passes = 10;
    const std::vector<float> first = render(1, true, passes);
    ASSERT_EQ(first.size(), std::size_t(4 * width * height));
    EXPECT_TRUE(same_bits(first, render(1, true, passes)));
}

} // namespace
