// Guided directions must follow the density the path kernel divides by. The d-tree draws
// one single 1-D value per level of its descent, and a path draws several such descents
// (one per bounce) from the same sample of the worker's low-discrepancy sampler; the
// values of one sample must therefore behave as independent uniform numbers, or the
// directions drawn no longer follow the tree's pdf and every guided estimate is biased.

#include "guiding/d_tree.h"
#include "guiding/d_tree_sampler.h"
#include "sampling/blackman_harris_filter.h"
#include "sampling/ld_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {

// A tree shaped like the one a small bright emitter leaves behind: dim light everywhere
// and a bright spot, refined over two rounds so that the spot is several levels deep.
d_tree_t make_emitter_tree()
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    auto fill = [&](d_tree_t& t) {
        for (int i = 0; i < 20000; ++i)
            t.record_irradiance({uniform(rng), uniform(rng)}, 0.05f, 1.0f);
        for (int i = 0; i < 20000; ++i)
            t.record_irradiance({0.12f + 0.04f * uniform(rng), 0.81f + 0.05f * uniform(rng)}, 4.0f, 1.0f);
        t.build();
    };
    d_tree_t empty, first, second;
    first.reset(empty, 20, 0.01f);
    fill(first);
    second.reset(first, 20, 0.01f);
    fill(second);
    return second;
}

// ∫ pdf over a cell by the midpoints of an n × n grid finer than any leaf.
double cell_mass(const d_tree_t& t, float x0, float x1, float y0, float y1, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sum += t.pdf({x0 + (x1 - x0) * (i + 0.5f) / n, y0 + (y1 - y0) * (j + 0.5f) / n});
    return sum * (x1 - x0) * (y1 - y0) / (double(n) * n);
}

struct chi_square_t {
    double value = 0;
    int dof = -1;
    // Beyond the 99.9th percentile of χ²(dof) (normal approximation, 5 standard deviations).
    double limit() const { return dof + 5.0 * std::sqrt(2.0 * dof); }
};

// Pearson's χ² of the points against the tree's pdf on a 32 × 32 grid, pooling the cells
// expected to receive fewer than 5 points.
chi_square_t chi_square(const d_tree_t& t, const std::vector<math::vec2f>& points)
{
    constexpr int bins = 32;
    std::vector<double> observed(bins * bins, 0.0);
    for (const auto& p : points)
        observed[std::min(int(p.y * bins), bins - 1) * bins + std::min(int(p.x * bins), bins - 1)] += 1;
    const double n = double(points.size());
    chi_square_t r;
    double pooled_expected = 0, pooled_observed = 0;
    for (int y = 0; y < bins; ++y)
        for (int x = 0; x < bins; ++x) {
            const double expected =
                n * cell_mass(t, float(x) / bins, float(x + 1) / bins, float(y) / bins, float(y + 1) / bins, 16);
            const double o = observed[y * bins + x];
            if (expected < 5) {
                pooled_expected += expected;
                pooled_observed += o;
                continue;
            }
            r.value += (o - expected) * (o - expected) / expected;
            ++r.dof;
        }
    if (pooled_expected > 5) {
        r.value += (pooled_observed - pooled_expected) * (pooled_observed - pooled_expected) / pooled_expected;
        ++r.dof;
    }
    return r;
}

plexo::iptr<i_sampler_t> make_ld_sampler(int seed)
{
    plexo::iptr<i_filter_t> filter;
    blackman_harris_filter_t::create(filter, 2.0f);
    plexo::iptr<i_sampler_t> sampler;
    ld_sampler_t::create(sampler, filter, seed);
    return sampler;
}

// Points drawn the way the path kernel draws them: per pixel sample of a 16 × 16 tile,
// `descents` guided directions in a row (one per bounce) from the worker's clone, over as
// many passes as it takes to reach `count` points.
std::vector<math::vec2f> kernel_stream_points(const d_tree_t& t, std::uint64_t samples_per_pixel, int descents,
                                              std::size_t count)
{
    constexpr std::uint64_t pixels = 256;
    auto base = make_ld_sampler(3);
    auto worker = base->clone(17);
    std::vector<math::vec2f> points;
    points.reserve(count);
    while (points.size() < count) {
        base->prepare(pixels, samples_per_pixel);
        worker->start_tile(0, 16, 0);
        for (std::uint64_t j = 0; j < pixels * samples_per_pixel && points.size() < count; ++j) {
            worker->start_sample();
            for (int d = 0; d < descents; ++d)
                points.push_back(t.sample(*worker));
            worker->end_sample();
        }
        worker->end_tile();
        base->end_pass();
    }
    return points;
}

} // namespace

// The reference: independent pseudo-random numbers follow the pdf.
TEST(GuidingBias, DTreeSamplesFollowThePdfWithIndependentNumbers)
{
    const d_tree_t t = make_emitter_tree();
    ASSERT_GT(t.node_count(), 50u);
    d_tree_sampler_t independent;
    std::vector<math::vec2f> points;
    for (int i = 0; i < 400000; ++i)
        points.push_back(t.sample(independent));
    const chi_square_t c = chi_square(t, points);
    ASSERT_GT(c.dof, 50);
    EXPECT_LT(c.value, c.limit()) << "dof " << c.dof;
}

// The same with the values the low-discrepancy sampler serves to one pixel sample: one
// or several descents per sample, at one and at several samples per pixel (the reduced
// and the full-resolution iterations of the guided schedule).
TEST(GuidingBias, DTreeSamplesFollowThePdfWithTheSamplersPerSampleValues)
{
    const d_tree_t t = make_emitter_tree();
    const struct {
        std::uint64_t samples_per_pixel;
        int descents;
    } cases[] = {{1, 1}, {1, 3}, {4, 3}, {16, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("spp " + std::to_string(c.samples_per_pixel) + ", descents " + std::to_string(c.descents));
        const chi_square_t r = chi_square(t, kernel_stream_points(t, c.samples_per_pixel, c.descents, 400000));
        ASSERT_GT(r.dof, 50);
        EXPECT_LT(r.value, r.limit()) << "dof " << r.dof;
    }
}
