// The plain schedule of the path-traced renderer: pass resolutions, levels, what the
// passes count, how the films accumulate and restart, and the renderer type it answers.

#include "path_tracing_fixture.h"

#include "renderer/integrator_factory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

using namespace path_tracing_fixture;

namespace {

using schedule_test = render_test;

TEST_F(schedule_test, pass_resolution_doubles_its_pixels_until_half_the_image_fits)
{
    make_scene();
    update();
    const auto integrator = make_integrator(1920, 1080);
    for (std::uint64_t pass = 0; pass < 7; ++pass) {
        SCOPED_TRACE(pass);
        const auto r = integrator->plain_resolution(pass);
        // Pass p may use at most 15000·2^p pixels; for 1920 × 1080 that is 15000 at pass 0 and
        // 960000 at pass 6, still below half the image (1036800), so pass 7 is the first at full
        // size.
        const double budget = 15000.0 * std::ldexp(1.0, int(pass));
        const double pixels = double(r[0]) * double(r[1]);
        EXPECT_LE(pixels, budget);
        // Rounding both sides down to whole pixels loses at most about one row and one column, so
        // the shrunken image stays just under its pixel budget.
        EXPECT_GT(pixels, 0.99 * budget - 2.0 * std::sqrt(budget));  // truncation of both sides only
        // The shrunken passes keep the image's aspect ratio within 0.02.
        EXPECT_NEAR(double(r[0]) / double(r[1]), 1920.0 / 1080.0, 0.02);
    }
    for (const std::uint64_t pass : {7u, 8u, 30u, 1000u}) {
        const auto r = integrator->plain_resolution(pass);
        EXPECT_EQ(r[0], 1920) << pass;
        EXPECT_EQ(r[1], 1080) << pass;
    }

    // At most 30000 pixels: full resolution from pass 0 on.
    const auto small = make_integrator(200, 150);
    // 200 × 150 is 30000 pixels: half of it, 15000, already fits pass 0's budget, so pass 0 is
    // full size; at 201 × 150 half the image is 15075, which does not fit.
    EXPECT_EQ(small->plain_resolution(0)[0], 200);
    EXPECT_EQ(small->plain_resolution(0)[1], 150);
    const auto just_over = make_integrator(201, 150);
    EXPECT_LT(just_over->plain_resolution(0)[0], 201);
}

TEST_F(schedule_test, passes_count_samples_at_full_resolution_and_restart_films_on_a_size_change)
{
    add_camera({0, 0, 5}, {0, 0, 0}, 40.0f);
    add_sphere("Ball", {0, 0, 0}, 1.0f);
    prepare_scene(300, 200);
    ASSERT_FALSE(internal->has_lights());
    const auto integrator = make_integrator(300, 200);
    tbb::task_group_context context;

    struct expected_pass {
        int width, height, depth, probes;
        float spp;
        std::int64_t pixel_count;
    };
    // 16 × 16 tiles: 300/16 rounds up to 19 and 200/16 to 13, and the count includes every pixel
    // of each whole tile, 256 per tile.
    const std::int64_t full_tiles = 19 * 13;
    // Each row is one pass in order: the preview counts neither samples nor pixels, and from then
    // on the depth limit and probe count double up to 16 while the samples per pixel grow by one
    // each pass.
    const expected_pass table[] = {
        {150, 100, 2, 1, 0.0f, 0},                 // 15000 pixels: a preview
        {300, 200, 4, 4, 1.0f, full_tiles * 256},  // half the image fits 30000
        {300, 200, 8, 8, 2.0f, full_tiles * 256},
        {300, 200, 16, 16, 3.0f, full_tiles * 256},
        {300, 200, 16, 16, 4.0f, full_tiles * 256},
    };
    for (const auto& e : table) {
        SCOPED_TRACE(integrator->get_pass());
        ASSERT_TRUE(integrator->run_pass(context, nullptr));
        EXPECT_EQ(integrator->film_width(), e.width);
        EXPECT_EQ(integrator->film_height(), e.height);
        EXPECT_EQ(integrator->get_pass_depth_limit(), e.depth);
        EXPECT_EQ(integrator->get_pass_probe_count(), e.probes);
        const auto& stats = *integrator->get_render_stats();
        EXPECT_EQ(stats.samples_per_pixel, e.spp);
        EXPECT_EQ(stats.pixel_count, e.pixel_count);
        // Every pixel has one sample per pass since the last change of size.
        const float count = integrator->get_films().radiance().at(e.width / 2, e.height / 2).w();
        // The preview's film holds one sample per pixel even though its stats count none; the
        // change to full size restarts the films, so pass 1 again starts from one sample.
        EXPECT_NEAR(count, e.spp > 0 ? e.spp : 1.0f, 1e-3f);
        const auto& buffer = *integrator->get_render_buffer();
        EXPECT_EQ(buffer.width, e.width);
        EXPECT_EQ(buffer.height, e.height);
    }

    // A restart goes back to the preview and its fresh films.
    integrator->restart();
    ASSERT_TRUE(integrator->run_pass(context, nullptr));
    EXPECT_EQ(integrator->film_width(), 150);
    // (75, 50) is the centre of the 150 × 100 preview, holding the single sample of the restarted
    // films.
    EXPECT_NEAR(integrator->get_films().radiance().at(75, 50).w(), 1.0f, 1e-3f);
    EXPECT_EQ(integrator->get_render_stats()->samples_per_pixel, 0.0f);
}

TEST_F(schedule_test, partial_tiles_trace_only_the_pixels_inside_the_image)
{
    add_camera({0, 0, 5}, {0, 0, 0}, 40.0f);
    add_sphere("Ball", {0, 0, 0}, 1.0f);
    prepare_scene(20, 5);
    const auto integrator = make_integrator(20, 5);
    run_passes(*integrator, 3);
    auto& films = integrator->get_films();
    // A 20 × 5 image needs two tiles across and one down, so the radiance film spans 32 × 16
    // pixels.
    ASSERT_EQ(films.tile_count(), 2);
    auto& radiance = films.radiance();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const float count = radiance.at(x, y).w();
            // The whole image fits the first pass's budget, so all three passes are full size and
            // give each image pixel three samples; the tiles' pixels past the image edge stay at
            // zero samples.
            if (x < 20 && y < 5)
                EXPECT_NEAR(count, 3.0f, 1e-3f) << x << ", " << y;
            else
                EXPECT_LT(count, 1e-6f) << x << ", " << y << " lies outside the image";
        }
    // The pixel count still counts both tiles whole.
    EXPECT_EQ(integrator->get_render_stats()->pixel_count, 2 * 256);
}

TEST_F(schedule_test, a_scene_without_camera_publishes_black_pixels_not_nan)
{
    add_sphere("Ball", {0, 0, 0}, 1.0f);
    make_scene();
    update();
    const auto integrator = make_integrator(24, 10);
    run_passes(*integrator, 2);
    const auto& buffer = *integrator->get_render_buffer();
    ASSERT_EQ(buffer.width, 24);
    ASSERT_EQ(buffer.height, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x) {
            const float4 p = published(*integrator, x, y);
            EXPECT_EQ(p.x(), 0.0f);
            EXPECT_EQ(p.y(), 0.0f);
            EXPECT_EQ(p.z(), 0.0f);
            // Without a camera the colour must be exact zeros and the coverage must not be NaN.
            EXPECT_FALSE(std::isnan(p.w()));
        }
}

TEST_F(schedule_test, the_gi_renderer_type_makes_this_integrator)
{
    make_scene();
    update();
    const plexo::any_map params{{sp::_type_, vorta::params::_gi_renderer_},
                                {vorta::params::_resolution_, vorta::math::vec<int, 2>(64, 32)}};
    const auto made = VORTA_NS::make_integrator(device, params, internal);
    ASSERT_TRUE(made);
    EXPECT_TRUE(dynamic_cast<pg_integrator_t*>(made.get()));
    EXPECT_EQ(made->get_resolution()[0], 64);
    // Only the full renderer type name makes this integrator; the bare "gi" throws.
    EXPECT_THROW(VORTA_NS::make_integrator(device, {{sp::_type_, plexo::ustring("gi")}}, internal),
                 std::runtime_error);
}

// The public road: a renderer of type "gi renderer" over a lit scene renders passes on its
// thread and hands each to its observers with a published image of the requested size.
TEST_F(schedule_test, a_gi_renderer_renders_passes_for_its_observers)
{
    add_constant_environment();
    add_camera({0, 0, 5}, {0, 0, 0}, 40.0f);
    add_sphere("Ball", {0, 0, 0}, 1.0f);
    make_scene();
    auto renderer = public_device->create_renderer(
        {{sp::_type_, vorta::params::_gi_renderer_},
         {vorta::params::_resolution_, vorta::math::vec<int, 2>(40, 30)}},
        public_scene);
    ASSERT_TRUE(renderer);
    std::mutex mutex;
    std::condition_variable done;
    int passes = 0;
    float last_pixel = -1;
    renderer->add_pass_observer([&](const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                    const std::shared_ptr<vorta::render_stats_t>&) {
        // The buffer's lock is taken before the test's own, and both are held while the centre
        // pixel's green channel (row 15, column 20 of 40 × 30) is read.
        std::lock_guard buffer_lock(buffer->mutex);
        std::lock_guard lock(mutex);
        if (buffer->width == 40 && buffer->height == 30)
            last_pixel = buffer->pixels[15 * 40 + 20][1];
        ++passes;
        done.notify_all();
        // Returns true for the first two passes and false from the third on.
        return passes < 3;
    });
    renderer->unlock([](float, const std::string&) {}, true);
    {
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wake-ups, and the 60 second limit turns a renderer
        // that stalls into a failure instead of a hang.
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(60), [&] { return passes >= 3; }));
    }
    // The renderer is stopped before it is joined.
    renderer->stop();
    renderer->join();
    EXPECT_GT(last_pixel, 0.0f) << "the lit sphere in the middle of the image";
    EXPECT_TRUE(std::isfinite(last_pixel));
}

} // namespace
