/*
 * Exercises the progressive integrator made by fakes::make_integrator, together with its medium
 * stack helpers. Parameters arrive as ustring to boost::any maps. Construction keeps its defaults
 * for values of the wrong type, while set_params throws on them. set_params sorts keys three ways:
 * tone keys raise the out flag and publish into the render buffer, restarting keys reset the pass
 * count to 0, and the rest leave the pass alone. Most tests first call run_pass so the pass count
 * reads 1, which makes a restart visible as 0. run_pass takes an optional atomic cancel word,
 * where non-zero means cancel.
 */
#include "renderer_fakes.h"

#include "params/graph_params.h"

#include "render_api/params.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <limits>

using namespace VORTA_NS;
using vorta::math::vec;

namespace {

// Defaults are 1600 x 1200, quality 64, clamping at float max (which leaves values unclamped) and
// at least one thread.
TEST(Integrator, ConstructionReadsExactTypesAndKeepsDefaultsOtherwise)
{
    auto defaults = fakes::make_integrator();
    EXPECT_EQ(defaults->get_resolution(), (vec<int, 2>{1600, 1200}));
    EXPECT_EQ(defaults->get_quality(), 64);
    EXPECT_EQ(defaults->clamping_value(), std::numeric_limits<float>::max());
    EXPECT_GT(defaults->thread_counts(), 0);

    auto given = fakes::make_integrator({{vorta::params::_resolution_, boost::any(vec<int, 2>{64, 32})},
                                         {vorta::params::_quality_, boost::any(8)},
                                         {vorta::params::_clamping_, boost::any(10.0f)}});
    EXPECT_EQ(given->get_resolution(), (vec<int, 2>{64, 32}));
    EXPECT_EQ(given->get_quality(), 8);
    EXPECT_EQ(given->clamping_value(), 10.0f);

    // Values of the wrong type are skipped at construction: a float vector for resolution, a float
    // quality, and a double gain.
    auto mistyped = fakes::make_integrator({{vorta::params::_resolution_, boost::any(vec<float, 2>{64, 32})},
                                            {vorta::params::_quality_, boost::any(8.0f)},
                                            {graph_params::_gain_, boost::any(2.0)}});
    EXPECT_EQ(mistyped->get_resolution(), (vec<int, 2>{1600, 1200}));
    EXPECT_EQ(mistyped->get_quality(), 64);
    bool tone = false;
    // set_params does not skip a mistyped value: the same float vector throws boost::bad_any_cast
    // here.
    EXPECT_THROW(mistyped->set_params({{vorta::params::_resolution_, boost::any(vec<float, 2>{64, 32})}}, tone),
                 boost::bad_any_cast);
}

TEST(Integrator, ToneChangesPublishIntoTheBufferWithoutRestart)
{
    auto it = fakes::make_integrator();
    tbb::task_group_context context;
    // One pass brings the count to 1, so a restart would show as 0.
    ASSERT_TRUE(it->run_pass(context, nullptr));
    ASSERT_EQ(it->get_pass(), 1u);
    {
        auto& b = *it->get_render_buffer();
        std::lock_guard lock(b.mutex);
        // The size is set under the buffer's mutex. Publishing uses this 4 x 2 size, so pixels
        // gets 8 entries.
        b.width = 4, b.height = 2;
    }
    const auto stamp_before = it->get_render_buffer()->stamp;

    bool tone = false;
    it->set_params({{graph_params::_gain_, boost::any(2.0f)},
                    {graph_params::_scale_, boost::any(vec<float, 3>{1, 0.5f, 0.25f})}},
                   tone);
    EXPECT_TRUE(tone);
    EXPECT_EQ(it->get_pass(), 1u) << "a tone change does not restart";
    auto& b = *it->get_render_buffer();
    // The four scale entries are gain times the colour scale, 2 x {1, 0.5, 0.25}, followed by 1.
    EXPECT_EQ(std::vector<float>(b.scale, b.scale + 4), (std::vector<float>{2, 1, 0.5f, 1}));
    EXPECT_GT(b.stamp, stamp_before);
    EXPECT_EQ(b.pixels.size(), 8u) << "pixels follow the buffer's own size";

    it->set_params({{graph_params::_gamma_, boost::any(2.2f)}}, tone);
    EXPECT_TRUE(tone);
    EXPECT_FLOAT_EQ(b.gamma, 2.2f);

    // Clamping is neither a tone key nor a restart: tone stays false and the pass count stays 1.
    it->set_params({{vorta::params::_clamping_, boost::any(1.0f)}}, tone);
    EXPECT_FALSE(tone);
    EXPECT_EQ(it->get_pass(), 1u);
    EXPECT_EQ(it->clamping_value(), 1.0f);
}

TEST(Integrator, RestartingKeysRestartAndUnknownKeysAreIgnored)
{
    struct row {
        plexo::ustring key;
        boost::any value;
        bool restarts;
    };
    const std::vector<row> rows = {
        {vorta::params::_resolution_, vec<int, 2>{8, 8}, true},
        {vorta::params::_quality_, 4, true},
        {vorta::params::_shutter_open_, 0.5f, true},
        {vorta::params::_shutter_close_, 1.5f, true},
        {vorta::params::_clamping_, 3.0f, false},
        {plexo::ustring("unrelated"), std::string("x"), false},
    };
    tbb::task_group_context context;
    for (const auto& r : rows) {
        auto it = fakes::make_integrator();
        ASSERT_TRUE(it->run_pass(context, nullptr));
        // tone starts true so a false result shows that set_params writes the flag for every call.
        bool tone = true;
        it->set_params({{r.key, r.value}}, tone);
        EXPECT_FALSE(tone) << r.key;
        EXPECT_EQ(it->get_pass(), r.restarts ? 0u : 1u) << r.key;
    }
    // Entries before a mistyped one are applied.
    auto it = fakes::make_integrator();
    bool tone = false;
    // Quality 5 comes first and is kept. Resolution given as an int then throws.
    EXPECT_THROW(it->set_params({{vorta::params::_quality_, boost::any(5)},
                                 {vorta::params::_resolution_, boost::any(1)}},
                                tone),
                 boost::bad_any_cast);
    EXPECT_EQ(it->get_quality(), 5);
}

TEST(Integrator, FirstPassAfterRestartIgnoresCancel)
{
    auto it = fakes::make_integrator();
    tbb::task_group_context context;
    // Any non-zero value in the cancel word asks the pass to stop.
    const std::atomic<std::uint64_t> cancelled{1};
    // The first pass after construction runs despite the cancel request, and uncancellable_renders
    // counts it.
    EXPECT_TRUE(it->run_pass(context, &cancelled));
    EXPECT_EQ(it->uncancellable_renders, 1);
    EXPECT_EQ(it->get_pass(), 1u);
    const auto stats_before = it->get_render_stats()->last_update;
    // A cancelled later pass returns false, keeps the pass count and leaves last_update unchanged.
    EXPECT_FALSE(it->run_pass(context, &cancelled));
    EXPECT_EQ(it->get_pass(), 1u);
    EXPECT_EQ(it->get_render_stats()->last_update, stats_before) << "a cancelled pass leaves the statistics";

    const std::atomic<std::uint64_t> go{0};
    EXPECT_TRUE(it->run_pass(context, &go));
    // After a restart the next pass again ignores the cancel request, so the counter reaches 2.
    it->restart();
    EXPECT_TRUE(it->run_pass(context, &cancelled));
    EXPECT_EQ(it->uncancellable_renders, 2);
}

TEST(Integrator, StatisticsFollowThePasses)
{
    auto it = fakes::make_integrator();
    // Each pass is made to last 2 ms, which is 2'000'000 in the statistics' time unit as the
    // checks below read them.
    it->pass_time = std::chrono::milliseconds(2);
    tbb::task_group_context context;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(it->run_pass(context, nullptr));
    auto& s = *it->get_render_stats();
    EXPECT_EQ(s.samples_per_pixel, 3.0f);
    EXPECT_EQ(s.pixel_count, 256);
    EXPECT_GE(s.last_pass_time, 2'000'000);
    EXPECT_GE(s.total_time, 3 * 2'000'000);
    // The span from start to last update also covers the time between passes, so it is at least
    // the summed pass time.
    EXPECT_GE(s.last_update - s.start, s.total_time);

    it->restart();
    it->pass_time = {};
    ASSERT_TRUE(it->run_pass(context, nullptr));
    EXPECT_EQ(s.samples_per_pixel, 1.0f) << "a restart resets the accumulation";
    // pass_time is cleared before this pass, so the reset total stays under one 2 ms pass.
    EXPECT_LT(s.total_time, 2'000'000);
}

TEST(Integrator, TileGridKeepsTheImageAspect)
{
    struct row {
        vec<int, 2> resolution;
        int count;
        vec<int, 2> grid;
    };
    // The grid splits the count in the image's aspect: 4:3 with 48 gives 8 x 6, and 4:1 with 64
    // gives 16 x 4. A 2 x 2 image caps the grid at 2 x 2 whatever the count.
    const std::vector<row> rows = {
        {{1600, 1200}, 48, {8, 6}},
        {{100, 100}, 16, {4, 4}},
        {{200, 50}, 64, {16, 4}},
        {{2, 2}, 100, {2, 2}}, // no more tiles than pixels
    };
    for (const auto& r : rows) {
        auto it = fakes::make_integrator({{vorta::params::_resolution_, boost::any(r.resolution)}});
        EXPECT_EQ(it->tile_grid(r.count), r.grid) << r.resolution[0] << "x" << r.resolution[1] << " " << r.count;
    }
}

TEST(MediumStack, EnclosingObjectsAreEnteredInForwardOrder)
{
    // Stand-ins for media and objects: only their identities matter.
    const auto* vacuum = reinterpret_cast<const i_medium_t*>(0x10);
    const auto* glass = reinterpret_cast<const i_medium_t*>(0x20);
    const auto* water = reinterpret_cast<const i_medium_t*>(0x30);
    const void* box = reinterpret_cast<const void*>(0x100);
    const void* tank = reinterpret_cast<const void*>(0x200);
    const void* wall = reinterpret_cast<const void*>(0x300);
    using P = progressive_integrator_t;

    // Outside every object: only the vacuum.
    auto outside = P::build_medium_stack(vacuum, {{2.0f, wall, glass, 1}}, {});
    EXPECT_EQ(outside, (medium_stack_t{{0, {{nullptr, vacuum}}}}));

    // Inside a closed glass box: crossed both ways.
    auto in_box = P::build_medium_stack(vacuum, {{1.0f, box, glass, 2}}, {{1.0f, box, glass, 2}});
    EXPECT_EQ(in_box, (medium_stack_t{{0, {{nullptr, vacuum}}}, {2, {{box, glass}}}}));

    // A box inside a water tank, same precedence; a wall seen only one way is ignored.
    auto nested = P::build_medium_stack(vacuum, {{3.0f, tank, water, 2}, {1.0f, box, glass, 2}, {2.0f, wall, glass, 1}},
                                        {{1.0f, tank, water, 2}, {5.0f, box, glass, 2}});
    // In the precedence 2 group, box (forward distance 1) comes before tank (forward distance 3),
    // not in the order of the input list.
    EXPECT_EQ(nested, (medium_stack_t{{0, {{nullptr, vacuum}}}, {2, {{box, glass}, {tank, water}}}}));

    // A surface crossed twice going forward (an object entered and left) cancels out.
    medium_stack_t stack{{0, {{nullptr, vacuum}}}};
    P::toggle(stack, 3, box, glass);
    P::toggle(stack, 3, box, glass);
    // The second toggle removes the entry, and the now empty precedence 3 group disappears with
    // it.
    EXPECT_EQ(stack, (medium_stack_t{{0, {{nullptr, vacuum}}}}));
}

TEST(MediumStack, UpdateReportsProgressAndStartsFromTheVacuum)
{
    plexo::iptr<fakes::scene> scene(new fakes::scene);
    auto it = fakes::make_integrator({}, plexo::iptr<i_scene_t>(scene.get()));
    std::vector<std::pair<float, std::string>> reports;
    // update reports progress 0 and then 1 under the same label, and its stack starts with the
    // scene's medium under a null object.
    it->update([&](float f, const std::string& t) { reports.emplace_back(f, t); }, {}, {}, {}, 0, 0);
    EXPECT_EQ(reports, (std::vector<std::pair<float, std::string>>{{0.0f, "Updating Integrator"},
                                                                   {1.0f, "Updating Integrator"}}));
    EXPECT_EQ(it->stack(), (medium_stack_t{{0, {{nullptr, scene->get_medium().get()}}}}));
}

TEST(Integrator, AnswersUnknownAndItsId)
{
    auto it = fakes::make_integrator();
    plexo::iptr<plexo::i_unknown_t> a, b, c;
    EXPECT_TRUE(it->query_interface(plexo::iid_unknown, a.out()));
    EXPECT_TRUE(it->query_interface(iid_integrator, b.out()));
    EXPECT_FALSE(it->query_interface(iid_renderer, c.out()));
    // The unknown and integrator queries return the same pointer, and the renderer interface is
    // refused.
    EXPECT_EQ(a.get(), b.get());
    plexo::iptr<vorta::i_object_t> object;
    // The integrator has no object under _sd_tree_, so get_object returns false.
    EXPECT_FALSE(it->get_object(vorta::params::_sd_tree_, object));
}

} // namespace
