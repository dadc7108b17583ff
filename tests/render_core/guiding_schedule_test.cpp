#include "guiding/guided_schedule.h"
#include "guiding/sd_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {

// Records what the schedule asks for.
struct recorder_t : guided_pass_hooks_t {
    struct sub_pass_t {
        math::vec2i film;
        guided_level_t level;
        std::uint64_t caustic_samples = 0, caustic_budget = 0;
    };
    std::vector<std::string> calls;
    std::vector<sub_pass_t> sub_passes;
    std::vector<std::uint64_t> sd_thresholds;
    std::vector<float> c_fractions;
    std::vector<float> flushes;
    math::vec2i film{-1, -1};

    void start_over() override { calls.push_back("start_over"); }
    void restore_films() override { calls.push_back("restore"); }
    void start_film(const math::vec2i& r) override
    {
        film = r;
        calls.push_back("film " + std::to_string(r.x) + "x" + std::to_string(r.y));
    }
    void render_tiles(const guided_level_t& level) override
    {
        sub_passes.push_back({film, level});
        calls.push_back("tiles " + std::to_string(level.depth_limit) + " " + std::to_string(level.samples_per_pixel));
    }
    void trace_caustics(std::uint64_t pass, std::uint64_t samples, std::uint64_t budget) override
    {
        sub_passes.back().caustic_samples = samples;
        sub_passes.back().caustic_budget = budget;
        calls.push_back("caustics " + std::to_string(pass) + " " + std::to_string(samples) + " " + std::to_string(budget));
    }
    void refine_sd_tree(std::uint64_t threshold, float rho) override
    {
        EXPECT_EQ(rho, 0.01f);
        sd_thresholds.push_back(threshold);
        calls.push_back("refine_sd " + std::to_string(threshold));
    }
    void refine_c_tree(float fraction) override
    {
        c_fractions.push_back(fraction);
        calls.push_back("refine_c");
    }
    void flush_films(float spp) override
    {
        flushes.push_back(spp);
        calls.push_back("flush");
    }
};

} // namespace

TEST(GuidedSchedule, PassZeroWarmsUpThenRendersOneReducedSubPass)
{
    guided_schedule_t s;
    recorder_t r;
    s.run(0, {1920, 1080}, 64, r);
    const std::vector<std::string> expected = {
        "start_over", "restore", "film 85x48", "tiles 2 1", "caustics 0 4096 20000", "refine_sd 3686", "refine_c",
        "restore",
        // iteration 0: 8192 pixels at one sample; it is shown at once (the previous had 0)
        "film 120x67", "tiles 2 1", "caustics 0 8040 150000", "refine_c", "flush"};
    EXPECT_EQ(r.calls, expected);
    EXPECT_TRUE(s.trees_built);
    EXPECT_FALSE(s.full_resolution);
    EXPECT_EQ(s.total_samples, 4096u + 8040u);
    EXPECT_FLOAT_EQ(r.c_fractions[0], 0.1f);
    EXPECT_FLOAT_EQ(r.c_fractions[1], 0.1f * std::sqrt(4096.0f / (4096 + 8040)));
    EXPECT_FLOAT_EQ(r.flushes[0], 1.0f);
}

TEST(GuidedSchedule, LargeImageReachesFullResolutionAtIterationSeven)
{
    guided_schedule_t s;
    recorder_t r;
    std::uint64_t pass = 0;
    std::uint64_t iteration_at_full = 0;
    for (; pass < 200 && !s.full_resolution; ++pass) {
        s.run(pass, {1920, 1080}, 64, r);
        if (s.full_resolution)
            iteration_at_full = s.iteration;
    }
    ASSERT_TRUE(s.full_resolution);
    EXPECT_EQ(iteration_at_full, 7u);
    // Each reduced iteration j took four sub-passes of about 8192·2^j pixels, one per pass
    // (the warm-up pass also rendered the first one): passes 0 … 27. The call that ends
    // iteration 6 already decides that the next sub-pass is at full resolution.
    EXPECT_EQ(pass, 28u);
    EXPECT_EQ(r.film.x, 965);
    EXPECT_EQ(r.film.y, 543);
    s.run(pass, {1920, 1080}, 64, r);
    EXPECT_EQ(r.film.x, 1920);
    EXPECT_EQ(r.film.y, 1080);
    EXPECT_EQ(r.sub_passes.back().level.samples_per_pixel, 1);
    EXPECT_EQ(r.sub_passes.back().level.depth_limit, 16);
    // 2048 while no full-resolution iteration of 512 samples per pixel has completed.
    for (std::size_t i = 1; i < r.sd_thresholds.size(); ++i)
        EXPECT_EQ(r.sd_thresholds[i], 2048u);
}

TEST(GuidedSchedule, SmallImageRunsAtFullResolutionAndPicksTheFinalIteration)
{
    // 16000 pixels: full resolution from the first sub-pass; with quality 64 the iterations of
    // 4, 8 and 16 samples per pixel train and the one of 32 is final (28.3 + 2·32 ≥ 64).
    guided_schedule_t s;
    recorder_t r;
    std::vector<std::uint64_t> iteration_spp;
    std::uint64_t start_total = 0;
    for (std::uint64_t pass = 0; pass < 60 && !s.final_iteration; ++pass) {
        const bool starts = pass == 0 || s.new_iteration;
        const std::uint64_t total_before = pass == 0 ? 4096 : s.total_samples;
        s.run(pass, {160, 100}, 64, r);
        EXPECT_TRUE(s.full_resolution);
        if (starts) {
            iteration_spp.push_back(4u << s.spp_exponent);
            start_total = total_before;
        }
    }
    ASSERT_TRUE(s.final_iteration);
    EXPECT_EQ(iteration_spp, (std::vector<std::uint64_t>{4, 8, 16, 32}));
    EXPECT_NEAR(double(start_total) / 16000, 28.256, 1e-3);
    const std::size_t refinements = r.sd_thresholds.size();
    EXPECT_EQ(refinements, 4u);  // the warm-up and three trained iterations
    // The final iteration keeps accumulating and never refines.
    for (std::uint64_t pass = 60; pass < 80; ++pass)
        s.run(pass, {160, 100}, 64, r);
    EXPECT_EQ(r.sd_thresholds.size(), refinements);
    EXPECT_TRUE(s.final_iteration);
    EXPECT_FALSE(s.records());
    EXPECT_EQ(r.film.x, 160);
    for (const auto& sp : r.sub_passes)
        EXPECT_LE(sp.level.samples_per_pixel, 16);

    // A restart begins again with a warm-up that records into new trees.
    struct restart_probe_t : recorder_t {
        const guided_schedule_t* schedule = nullptr;
        std::vector<bool> recording;
        void render_tiles(const guided_level_t& level) override
        {
            recording.push_back(schedule->records());
            recorder_t::render_tiles(level);
        }
    } probe;
    probe.schedule = &s;
    s.run(0, {160, 100}, 64, probe);
    ASSERT_GE(probe.recording.size(), 2u);
    EXPECT_TRUE(probe.recording[0]);  // the warm-up
    EXPECT_TRUE(probe.recording[1]);
    EXPECT_FALSE(s.final_iteration);
    EXPECT_EQ(s.iteration, 0u);
    EXPECT_EQ(probe.calls[0], "start_over");
}

TEST(GuidedSchedule, ThresholdGrowsAfterAnIterationOf512SamplesPerPixel)
{
    guided_schedule_t s;
    recorder_t r;
    for (std::uint64_t pass = 0; pass < 3000 && s.spp_exponent < 9; ++pass)
        s.run(pass, {10, 10}, 1 << 20, r);
    ASSERT_GE(s.spp_exponent, 9u);
    // warm-up, then one refinement per completed iteration with e = 0, 1, …
    ASSERT_GE(r.sd_thresholds.size(), 10u);
    EXPECT_EQ(r.sd_thresholds[0], 3686u);
    for (std::size_t e = 0; e <= 7; ++e)  // iterations of 4 … 512 samples per pixel
        EXPECT_EQ(r.sd_thresholds[1 + e], 2048u) << e;
    EXPECT_EQ(r.sd_thresholds[9], 2896u);  // after the 512 one: 2048·√2
}

TEST(GuidedSchedule, AReducedIterationIsShownOnceItMatchesThePreviousOne)
{
    guided_schedule_t s;
    recorder_t r;
    s.run(0, {1920, 1080}, 64, r);  // iteration 0, first quarter
    std::vector<std::size_t> flushes_per_pass;
    for (std::uint64_t pass = 1; pass < 9; ++pass) {
        const std::size_t before = r.flushes.size();
        s.run(pass, {1920, 1080}, 64, r);
        flushes_per_pass.push_back(r.flushes.size() - before);
    }
    // Iteration 0 ends in pass 3; iteration 1 (twice the pixels) shows from its second
    // quarter on, when it has as many samples as all of iteration 0.
    EXPECT_EQ(flushes_per_pass, (std::vector<std::size_t>{1, 1, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(s.iteration, 2u);
}

TEST(GuidedSchedule, SamplingFractionTrainsFromIterationEleven)
{
    guided_schedule_t s;
    EXPECT_FALSE(s.guided());
    EXPECT_TRUE(s.records());
    s.trees_built = true;
    s.iteration = 10;
    EXPECT_FALSE(s.trains_sampling_fraction());
    s.iteration = 11;
    EXPECT_TRUE(s.trains_sampling_fraction());
}

TEST(GuidedSchedule, ReducedResolutionKeepsTheAspect)
{
    struct Case {
        math::vec2i resolution;
        std::uint64_t budget;
        math::vec2i expected;
    };
    const Case cases[] = {
        {{1920, 1080}, 4096, {85, 48}},
        {{1920, 1080}, 8192, {120, 67}},
        {{100, 100}, 4096, {64, 64}},
        {{50, 40}, 1 << 20, {50, 40}},  // never more than the image
    };
    for (const auto& c : cases) {
        const math::vec2i r = reduced_resolution(c.resolution, c.budget);
        EXPECT_EQ(r.x, c.expected.x) << c.budget;
        EXPECT_EQ(r.y, c.expected.y) << c.budget;
    }
}

TEST(GuidedSchedule, RefiningTheTreeTurnsRecordsIntoTheSamplingDistribution)
{
    sd_tree_t tree({{0, 0, 0}, {1, 1, 1}});
    d_tree_wrapper_t& leaf = *tree.find_leaf({0.5f, 0.5f, 0.5f});
    for (int i = 0; i < 3000; ++i)
        leaf.record_irradiance({0.25f, 0.25f}, 1.0f, 1.0f);
    refine_sd_tree(tree, 1000, 0.01f, -1);
    // 3000 → 1500 → 750: four leaves, each with the recorded energy in its sampling tree
    // and an empty, refined building tree.
    std::size_t leaves = 0;
    for (const auto& n : tree.nodes()) {
        if (!n.is_leaf)
            continue;
        ++leaves;
        EXPECT_NEAR(n.d_tree.sampling.sum(), 3000.0f, 1.0f);
        EXPECT_EQ(n.d_tree.sampling.statistical_weight(), 3000.0f);
        EXPECT_EQ(n.d_tree.building.statistical_weight(), 0.0f);
        EXPECT_EQ(n.d_tree.building.sum(), 0.0f);
        EXPECT_GT(n.d_tree.building.node_count(), 1u);
        EXPECT_GT(n.d_tree.pdf({0, 0, -1}), n.d_tree.pdf({0, 0, 1}));
    }
    EXPECT_EQ(leaves, 4u);
}
