// The render loop with two workers on two tiles, small enough to run under ThreadSanitizer:
// the workers share the scene, the sampler's pass tables, the films and (guided) the
// guiding trees. Without guided sampling two workers must give the bits one worker gives;
// with it, the trees only agree in expectation, so the image must be whole and finite.

#include "path_tracing_fixture.h"

#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace path_tracing_fixture;

namespace {

// Two tiles side by side: each worker has one to render.
constexpr int width = 32, height = 16, passes = 3;

class render_loop_concurrency_test : public render_test {
protected:
    void SetUp() override
    {
        render_test::SetUp();
        add_camera(vec3f(0, -6, 2), vec3f(0, 0, 0.8f), 40.0f, vec3f(0, 0, 1));
        // A sky brighter towards the zenith over a diffuse ball and a rough glass one:
        // light sampling, BSDF sampling and refraction all run on both workers.
        add_environment_picture(16, 8, [](float theta, float) {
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

    std::vector<float> render(int workers, bool guided)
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

TEST_F(render_loop_concurrency_test, two_workers_give_the_bits_of_one)
{
    const std::vector<float> one = render(1, false);
    const std::vector<float> two = render(2, false);
    ASSERT_EQ(one.size(), std::size_t(4 * width * height));
    ASSERT_EQ(two.size(), one.size());
    EXPECT_EQ(std::memcmp(one.data(), two.data(), one.size() * sizeof(float)), 0);
}

TEST_F(render_loop_concurrency_test, guided_render_with_two_workers_fills_every_pixel)
{
    const std::vector<float> image = render(2, true);
    ASSERT_EQ(image.size(), std::size_t(4 * width * height));
    for (std::size_t i = 0; i < image.size(); i += 4) {
        const float r = image[i], g = image[i + 1], b = image[i + 2];
        ASSERT_TRUE(std::isfinite(r) && std::isfinite(g) && std::isfinite(b)) << "pixel " << i / 4;
        // Every pixel sees the lit floor, a ball or the sky.
        ASSERT_GT(r + g + b, 0.0f) << "pixel " << i / 4;
    }
}

} // namespace
