// A quick render is a function of the scene and the pass count alone: the same bits on
// every run and for any number of workers (which worker renders a tile must not show).
// Documents compare small albedo previews bit for bit after a save and an open.

#include "quick_integrator_support.h"

#include <tbb/task_arena.h>

#include <cstring>
#include <vector>

using namespace quick_support;

namespace {

constexpr int width = 64, height = 48;

class quick_repeat_test : public quick_scene_test {
protected:
    void SetUp() override
    {
        quick_scene_test::SetUp();
        add_camera(vec3f(0, 1.5f, 6), vec3f(0, 0.8f, 0), 40.0f);
        add_plane(add_placed_group("Floor", vec3f(0, 0, 0), vec3f(-90, 0, 0)), 12.0f, 12.0f, diffuse(0.5f));
        // A rough dielectric coat over red: its albedo and its lobes both draw sampler values.
        const plexo::any_map coated{
            {sp::_type_, sp::_principled_},
            {sp::_front_, plexo::any_map{{sp::_basecolor_, scenix::math::vec4f(0.8f, 0.1f, 0.1f, 1.0f)},
                                         {sp::_specular_, 0.5f},
                                         {sp::_roughness_, 0.4f}}}};
        add_sphere(add_placed_group("Ball", vec3f(0, 1, 0)), 1.0f, coated);
        add_point_light(vec3f(3, 5, 4), 200.0f);
    }

    // The published buffer after `passes` passes of a new integrator run by `workers` workers.
    std::vector<float> render(const plexo::ustring& type, int workers, int passes)
    {
        std::vector<float> pixels;
        tbb::task_arena arena(workers);
        arena.execute([&] {
            auto integrator = make_quick(type, width, height);
            run_passes(integrator, passes);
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

TEST_F(quick_repeat_test, same_bits_on_every_run_and_for_any_worker_count)
{
    const struct {
        plexo::ustring type;
        int passes;
    } cases[] = {{vp::_albedo_renderer_, 6}, {vp::_dl_renderer_, 6}, {vp::_studio_renderer_, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.c_str());
        const std::vector<float> one = render(c.type, 1, c.passes);
        ASSERT_EQ(one.size(), std::size_t(4 * width * height));
        EXPECT_TRUE(same_bits(one, render(c.type, 1, c.passes))) << "two runs with one worker";
        const std::vector<float> four = render(c.type, 4, c.passes);
        EXPECT_TRUE(same_bits(one, four)) << "one worker against four";
        EXPECT_TRUE(same_bits(four, render(c.type, 4, c.passes))) << "two runs with four workers";
    }
}

} // namespace
