// The quick integrator's frame: which type text selects which mode, the pass schedule
// (reduced resolutions, cleared films, statistics), tone values and cancellation.

#include "quick_integrator_support.h"

#include <boost/any.hpp>

#include <stdexcept>

using namespace quick_support;

namespace {

// The normal and studio constants carry each other's text, and the checks only require that a
// constant and its text lead to the same mode: the text "studio renderer" yields
// quick_mode_t::normal.
TEST(quick_integrator_modes, type_texts_select_modes_with_normal_and_studio_crossed)
{
    const struct {
        const plexo::ustring& type;
        const char* text;
        quick_mode_t mode;
    } cases[] = {
        {vp::_albedo_renderer_, "albedo renderer", quick_mode_t::albedo},
        {vp::_normal_renderer_, "studio renderer", quick_mode_t::normal},
        {vp::_studio_renderer_, "normal renderer", quick_mode_t::studio},
        {vp::_dl_renderer_, "dl renderer", quick_mode_t::dl},
        {vp::_depth_renderer_, "depth renderer", quick_mode_t::depth},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type.string(), c.text);
        EXPECT_EQ(quick_mode_of(c.type), c.mode) << c.text;
        // Project files store the text: the stored text reopens in the same mode.
        EXPECT_EQ(quick_mode_of(plexo::ustring(c.text)), c.mode) << c.text;
    }
    // Types outside the five quick ones, the empty text included, must throw std::runtime_error
    // rather than fall back to some default mode.
    for (const char* other : {"gi renderer", "preview renderer", ""})
        EXPECT_THROW(quick_mode_of(plexo::ustring(other)), std::runtime_error) << other;
}

TEST(quick_integrator_schedule, reduced_resolution_keeps_the_aspect_and_never_enlarges)
{
    // w and h are the expected result for a width × height image at a pixel budget.
    const struct {
        int width, height, budget, w, h;
    } cases[] = {
        {1920, 1080, 120000, 461, 259},
        {1920, 1080, 320000, 754, 424},
        {1920, 1080, 80000, 377, 212},
        {300, 200, 120000, 300, 200},   // already small enough
        {8, 1000, 120000, 8, 1000},
    };
    for (const auto& c : cases) {
        const auto r = quick_integrator_t::reduced_resolution(c.width, c.height, c.budget);
        EXPECT_EQ(r[0], c.w) << c.width << "x" << c.height << " at " << c.budget;
        EXPECT_EQ(r[1], c.h) << c.width << "x" << c.height << " at " << c.budget;
    }
}

// The camera at the origin looks down -z at a 100 × 100 wall ten units away, so the wall fills the
// view; the alpha-1 checks below depend on that.
class quick_integrator_test : public quick_scene_test {
protected:
    void SetUp() override
    {
        quick_scene_test::SetUp();
        add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 40.0f);
        add_plane(add_placed_group("Wall", vec3f(0, 0, -10)), 100.0f, 100.0f, diffuse(0.5f));
        make_scene();
    }

    // Both values are read under the stats mutex so they come from the same moment.
    static std::pair<float, std::int64_t> stats(const plexo::iptr<i_integrator_t>& integrator)
    {
        auto& s = *integrator->get_render_stats();
        std::lock_guard lock(s.mutex);
        return {s.samples_per_pixel, s.pixel_count};
    }
};

TEST_F(quick_integrator_test, construction_fails_without_a_quick_type)
{
    update();
    const auto make = [&](const plexo::any_map& params) {
        plexo::iptr<i_integrator_t> out;
        quick_integrator_t::create(out, device, params, internal);
        return out;
    };
    // Without a type key, the lookup fails before any mode is chosen.
    EXPECT_THROW(make({}), plexo::key_not_found);
    // The type must be stored as a plexo::ustring; a std::string holding the right text fails the
    // any cast.
    EXPECT_THROW(make({{graph_params::_type_, std::string("albedo renderer")}}), boost::bad_any_cast);
    // A valid integrator type that is not a quick one is refused with std::runtime_error.
    EXPECT_THROW(make({{graph_params::_type_, vp::_gi_renderer_}}), std::runtime_error);
    EXPECT_TRUE(make({{graph_params::_type_, vp::_depth_renderer_}}));
}

TEST_F(quick_integrator_test, factory_builds_the_quick_integrator_for_all_five_types)
{
    for (const auto* type : {&vp::_albedo_renderer_, &vp::_normal_renderer_, &vp::_studio_renderer_,
                             &vp::_dl_renderer_, &vp::_depth_renderer_}) {
        auto integrator = make_quick(*type, 32, 32);
        EXPECT_EQ(quick(integrator).mode(), quick_mode_of(*type)) << type->string();
    }
}

TEST_F(quick_integrator_test, full_hd_renders_two_reduced_passes_then_full_resolution)
{
    auto integrator = make_quick(vp::_albedo_renderer_, 1920, 1080);
    const std::array<int, 2> sizes[] = {{461, 259}, {754, 424}, {1920, 1080}, {1920, 1080}};
    // Reduced passes add no statistics. Full-resolution passes count tiles of 256 slots: 1920 / 16
    // = 120 tiles across and 1080 / 16 rounded up = 68 down, so the slots below row 1080 are
    // counted too.
    const std::pair<float, std::int64_t> counted[] = {
        {0.0f, 0}, {0.0f, 0}, {1.0f, 120 * 68 * 256}, {2.0f, 120 * 68 * 256}};
    for (int pass = 0; pass < 4; ++pass) {
        // run_passes stops once get_pass reaches its argument, so each iteration renders exactly
        // one more pass.
        run_passes(integrator, pass + 1);
        EXPECT_EQ(buffer_size(integrator), sizes[pass]) << "pass " << pass;
        EXPECT_EQ(stats(integrator), counted[pass]) << "pass " << pass;
    }
}

TEST_F(quick_integrator_test, studio_mode_starts_from_smaller_previews)
{
    auto integrator = make_quick(vp::_studio_renderer_, 1920, 1080);
    run_passes(integrator, 1);
    // 377 × 212 is the reduced size for a budget of 80000, below the albedo mode's first pass of
    // 461 × 259.
    EXPECT_EQ(buffer_size(integrator), (std::array<int, 2>{377, 212}));
    run_passes(integrator, 2);
    EXPECT_EQ(buffer_size(integrator), (std::array<int, 2>{679, 382}));
}

TEST_F(quick_integrator_test, small_images_count_every_pass)
{
    auto integrator = make_quick(vp::_albedo_renderer_, 300, 200);
    for (int pass = 0; pass < 3; ++pass) {
        run_passes(integrator, pass + 1);
        EXPECT_EQ(buffer_size(integrator), (std::array<int, 2>{300, 200}));
        // 300 × 200 is under the budget, so no reduced passes happen. Every pass counts 19 × 13
        // tiles, that is 300 / 16 and 200 / 16 rounded up.
        EXPECT_EQ(stats(integrator), std::make_pair(float(pass + 1), std::int64_t(19 * 13 * 256)));
    }
}

TEST_F(quick_integrator_test, passes_zero_to_two_start_from_cleared_films_and_later_passes_accumulate)
{
    // Every sample of the wall has albedo 0.5 and alpha 1: the mean stays at those values
    // only when each pixel's sums and counts are restarted together.
    auto integrator = make_quick(vp::_albedo_renderer_, 40, 30);
    for (int pass = 0; pass < 5; ++pass) {
        run_passes(integrator, pass + 1);
        // Two corners and the centre, so that a tile left over from a smaller pass would show up
        // in at least one of them.
        for (const auto& [x, y] : {std::pair{0, 0}, {20, 15}, {39, 29}}) {
            const auto p = pixel(integrator, x, y);
            EXPECT_NEAR(p[0], 0.5f, 1e-3f) << "pass " << pass;
            EXPECT_NEAR(p[3], 1.0f, 1e-5f) << "pass " << pass;
        }
    }
}

TEST_F(quick_integrator_test, images_narrower_than_a_tile_are_covered_exactly)
{
    auto integrator = make_quick(vp::_albedo_renderer_, 5, 37);
    run_passes(integrator, 3);
    EXPECT_EQ(buffer_size(integrator), (std::array<int, 2>{5, 37}));
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_NEAR(pixel(integrator, x, y)[3], 1.0f, 1e-5f) << x << ", " << y;
    auto& stats = *integrator->get_render_stats();
    std::lock_guard lock(stats.mutex);
    // 37 rows need three 16-row tiles (48 rows), and the counted pixels include the padding beyond
    // the image.
    EXPECT_EQ(stats.pixel_count, 3 * 256) << "one column of three tiles, slots beyond the edge included";
}

TEST_F(quick_integrator_test, tone_values_follow_gain_and_scale_except_in_the_normal_mode)
{
    const plexo::any_map tone{{graph_params::_gain_, 2.0f},
                              {graph_params::_scale_, vorta::math::vec<float, 3>{1.0f, 0.5f, 0.25f}},
                              {graph_params::_gamma_, 2.2f}};
    const auto scale_of = [](const plexo::iptr<i_integrator_t>& integrator) {
        auto& b = *integrator->get_render_buffer();
        std::lock_guard lock(b.mutex);
        return std::array<float, 5>{b.scale[0], b.scale[1], b.scale[2], b.scale[3], b.gamma};
    };
    auto albedo = make_quick(vp::_albedo_renderer_, 16, 16, tone);
    run_passes(albedo, 1);
    // Gain 2 times scale (1, 0.5, 0.25) gives (2, 1, 0.5). Alpha keeps 1 and gamma is passed
    // through as 2.2.
    EXPECT_EQ(scale_of(albedo), (std::array<float, 5>{2.0f, 1.0f, 0.5f, 1.0f, 2.2f}));

    auto normal = make_quick(vp::_normal_renderer_, 16, 16, tone);
    run_passes(normal, 1);
    // The normal mode ignores gain and scale but still keeps the gamma.
    EXPECT_EQ(scale_of(normal), (std::array<float, 5>{1.0f, 1.0f, 1.0f, 1.0f, 2.2f}));
    // A later gain change does not reach the normals either.
    bool tone_changed = false;
    normal->set_params({{graph_params::_gain_, 3.0f}}, tone_changed);
    // The parameter change is still reported as a tone change, even though the normal buffer's
    // scale stays at 1.
    EXPECT_TRUE(tone_changed);
    EXPECT_EQ(scale_of(normal), (std::array<float, 5>{1.0f, 1.0f, 1.0f, 1.0f, 2.2f}));
    run_passes(normal, 2);
    EXPECT_EQ(scale_of(normal), (std::array<float, 5>{1.0f, 1.0f, 1.0f, 1.0f, 2.2f}));
}

TEST_F(quick_integrator_test, a_cancelled_pass_counts_nothing_and_renders_again)
{
    auto integrator = make_quick(vp::_albedo_renderer_, 300, 200);
    run_passes(integrator, 1);
    const auto before = stats(integrator);
    tbb::task_group_context context;
    // The cancel flag is already set before the pass starts, so run_pass returns false without
    // completing it.
    const std::atomic<std::uint64_t> cancel{1};
    EXPECT_FALSE(integrator->run_pass(context, &cancel));
    EXPECT_EQ(integrator->get_pass(), 1u);
    EXPECT_EQ(stats(integrator), before);
    // The pass count is still 1, so this renders pass 1 again, and the wall's albedo must come out
    // intact.
    run_passes(integrator, 2);
    EXPECT_NEAR(pixel(integrator, 150, 100)[0], 0.5f, 1e-3f);
}

} // namespace
