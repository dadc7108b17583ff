#include "light_bvh_test_support.h"

#include "lights/light_sampler.h"
#include "lights/trig4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

using namespace light_bvh_test;

namespace {

struct scene_t {
    std::vector<emitter_record_t> records;
    std::shared_ptr<const light_sampler_t> sampler;
    mutable sys::sample_pool pool;

    explicit scene_t(std::vector<emitter_record_t> r) : records(std::move(r)), sampler(make_light_sampler(records)) {}

    float pdf(const float4& p, const float4& n, int flags, float w, int index) const
    {
        float prob = -1;
        sampler->pdf(pool, p, n, flags, w, index, prob);
        pool.reset();
        return prob;
    }
    struct draw_t {
        int index = -2;
        float probability = -1;
        bool valid = false;
    };
    draw_t sample(const float4& p, const float4& n, float u, int flags, float w) const
    {
        draw_t d;
        sampler->sample(pool, p, n, u, flags, w, d.index, d.probability, d.valid);
        pool.reset();
        return d;
    }
    // Σ pdf over the emitters and the environment.
    double total_pdf(const float4& p, const float4& n, int flags, float w) const
    {
        double sum = pdf(p, n, flags, w, -1);
        for (std::size_t i = 0; i < records.size(); ++i)
            sum += pdf(p, n, flags, w, int(i));
        return sum;
    }
    // The candidates' importance sum alone (environment weight 0).
    float candidate_total(const float4& p, const float4& n, int flags) const
    {
        light_candidate_vector c{sys::pool_allocator<light_candidate_t>(&pool)};
        float total = 0;
        sampler->collect_candidates(pool, p, n, flags, c, total);
        pool.reset();
        return total;
    }
};

float4 random_unit(std::mt19937& rng)
{
    std::normal_distribution<float> g;
    return simd::normalize3(vec(g(rng), g(rng), g(rng)));
}

} // namespace

// The probability that sample reports is exactly pdf(index): same candidates, same
// importances, same arithmetic, over mixed scenes, points, normals, flags and weights.
TEST(LightSampler, SampleProbabilityEqualsPdf)
{
    for (const std::size_t n : {std::size_t(1), std::size_t(4), std::size_t(5), std::size_t(200), std::size_t(20000)}) {
        SCOPED_TRACE(n);
        const scene_t scene(random_records(n, unsigned(n) * 3 + 1));
        std::mt19937 rng{unsigned(n)};
        std::uniform_real_distribution<float> pos(-12, 12), u01(0, 1);
        int checked = 0;
        for (int k = 0; k < 3000; ++k) {
            const float4 p = vec(pos(rng), pos(rng), pos(rng)), nrm = random_unit(rng);
            const int flags = k % 3;
            const float w = (k % 4 == 0) ? 0.0f : 0.05f * scene.candidate_total(p, nrm, flags);
            const auto d = scene.sample(p, nrm, u01(rng), flags, w);
            if (!d.valid)
                continue;
            ++checked;
            ASSERT_EQ(d.probability, scene.pdf(p, nrm, flags, w, d.index)) << "index " << d.index << " draw " << k;
        }
        EXPECT_GT(checked, 2000);
    }
}

// Selection frequencies follow pdf (chi-square over the environment, every emitter and
// the failures, bins with small expectations pooled).
TEST(LightSampler, SelectionFrequenciesMatchPdf)
{
    for (const std::size_t n : {std::size_t(1), std::size_t(4), std::size_t(5), std::size_t(200), std::size_t(20000)}) {
        SCOPED_TRACE(n);
        const scene_t scene(random_records(n, unsigned(n) + 11));
        const float4 points[2] = {vec(0.5f, -1, 2), vec(15, 14, -13)};
        for (int pi_ = 0; pi_ < 2; ++pi_) {
            const float4 p = points[pi_], nrm = simd::normalize3(vec(0.2f, 0.3f, 1));
            const int flags = pi_;
            const float w = 0.1f * scene.candidate_total(p, nrm, flags);
            const int draws = n > 1000 ? 1000000 : 200000;

            std::vector<double> expected(n + 2);  // [0] environment, [1 + i] emitter i, [n + 1] failure
            double sum = 0;
            for (std::size_t i = 0; i <= n; ++i) {
                expected[i] = scene.pdf(p, nrm, flags, w, int(i) - 1);
                sum += expected[i];
            }
            ASSERT_LE(sum, 1 + 1e-5);
            expected[n + 1] = std::max(0.0, 1 - sum);
            std::vector<double> observed(n + 2, 0);
            std::mt19937 rng{unsigned(n) * 7 + unsigned(pi_)};
            std::uniform_real_distribution<float> u01(0, 1);
            for (int k = 0; k < draws; ++k) {
                const auto d = scene.sample(p, nrm, u01(rng), flags, w);
                observed[d.valid ? std::size_t(d.index + 1) : n + 1] += 1;
            }
            double chi2 = 0, pooled_e = 0, pooled_o = 0;
            int bins = 0;
            for (std::size_t i = 0; i < n + 2; ++i) {
                const double e = expected[i] * draws;
                if (e < 10) {
                    pooled_e += e;
                    pooled_o += observed[i];
                    if (e == 0) {
                        EXPECT_EQ(observed[i], 0) << "bin " << i << " has probability 0";
                    }
                    continue;
                }
                chi2 += (observed[i] - e) * (observed[i] - e) / e;
                ++bins;
            }
            if (pooled_e >= 10) {
                chi2 += (pooled_o - pooled_e) * (pooled_o - pooled_e) / pooled_e;
                ++bins;
            }
            const double dof = std::max(1, bins - 1);
            EXPECT_LT(chi2, dof + 6 * std::sqrt(2 * dof) + 10) << "bins " << bins;
        }
    }
}

// Where every emitter can contribute (emitters without orientation, or oriented ones all
// facing the point) and no path sum vanishes, the probabilities of all emitters and the
// environment add up to 1.
TEST(LightSampler, ProbabilitiesSumToOne)
{
    const float4 p = vec(1, 2, -1);
    const scene_t scenes[] = {scene_t(random_records(300, 5, mix::points)),
                              scene_t(random_records(300, 6, mix::facing, p)), scene_t(random_records(3, 9, mix::points))};
    for (const scene_t& scene : scenes) {
        for (const int flags : {0, 1, 2}) {
            for (const float wscale : {0.0f, 0.3f}) {
                const float4 nrm = simd::normalize3(vec(1, -1, 0.5f));
                const float w = wscale * scene.candidate_total(p, nrm, flags);
                EXPECT_NEAR(scene.total_pdf(p, nrm, flags, w), 1.0, 1e-5) << "flags " << flags << " w " << w;
            }
        }
    }
}

// One emitter whose power is not a number must not take the light of the others: it is
// never chosen and the rest still add up to 1.
TEST(LightSampler, NanPowerEmitterIsNeverChosen)
{
    std::vector<emitter_record_t> records = random_records(40, 12, mix::points);
    records[5].power = std::numeric_limits<float>::quiet_NaN();
    const scene_t scene(records);
    const float4 p = vec(0.5f, 0.5f, 0.5f), n = vec(0, 0, 1);
    EXPECT_EQ(scene.pdf(p, n, 0, 0.0f, 5), 0.0f);
    EXPECT_NEAR(scene.total_pdf(p, n, 0, 0.0f), 1.0, 1e-5);
    for (int k = 0; k < 1000; ++k) {
        const auto d = scene.sample(p, n, (float(k) + 0.5f) / 1000.0f, 0, 0.0f);
        ASSERT_TRUE(d.valid);
        EXPECT_NE(d.index, 5);
    }
}

TEST(LightSampler, NoEmitters)
{
    const scene_t scene({});
    EXPECT_EQ(scene.sampler->root, 0x80000000u);
    const float4 p = vec(0, 0, 0), n = vec(0, 0, 1);
    auto d = scene.sample(p, n, 0.7f, 0, 2.0f);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.index, -1);
    EXPECT_EQ(d.probability, 1.0f);
    EXPECT_EQ(scene.pdf(p, n, 0, 2.0f, -1), 1.0f);

    d = scene.sample(p, n, 0.7f, 0, 0.0f);
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(scene.pdf(p, n, 0, 0.0f, -1), 0.0f);
    EXPECT_EQ(scene.pdf(p, n, 0, 0.0f, 0), 0.0f);  // no such emitter
}

// A selection number of 0 takes the environment whenever it has weight, else the first
// candidate with positive importance.
TEST(LightSampler, SelectionNumberZero)
{
    const scene_t scene(random_records(100, 21, mix::points));
    const float4 p = vec(0, 0, 0), n = vec(0, 0, 1);
    auto d = scene.sample(p, n, 0.0f, 0, 1e-6f);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.index, -1);
    d = scene.sample(p, n, 0.0f, 0, 0.0f);
    EXPECT_TRUE(d.valid);
    EXPECT_GE(d.index, 0);
    // The largest number below 1 still lands on an emitter.
    d = scene.sample(p, n, 0x1.fffffep-1f, 0, 0.0f);
    EXPECT_TRUE(d.valid);
}

// The root is split into its four children only for points near its box; the located
// candidate of an emitter then carries the child slot in bits 2 and 3 of its trail.
TEST(LightSampler, CandidatesNearAndFarFromTheRoot)
{
    const scene_t scene(random_records(200, 4));
    const float4 n = vec(0, 0, 1);
    for (const auto& [p, count] : {std::pair{vec(0, 0, 0), 4u}, std::pair{vec(500, 0, 0), 1u}}) {
        light_candidate_vector c{sys::pool_allocator<light_candidate_t>(&scene.pool)};
        float total = 0;
        located_candidate_t located;
        const auto& [trail, slot] = (*scene.sampler->trails)[17];
        scene.sampler->locate_candidate(scene.pool, p, n, 0, trail, c, total, located);
        EXPECT_EQ(c.size(), count);
        ASSERT_GE(located.index, 0);
        EXPECT_EQ(located.trail.length(), count == 4 ? 2 : 1);
        if (count == 4) {
            EXPECT_EQ(c[std::size_t(located.index)].ref, scene.sampler->nodes->at(0).child[trail.step(1)]);
            EXPECT_EQ(located.trail.step(1), trail.step(1));
            // Children are listed in slot order 3, 2, 1, 0.
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(c[std::size_t(j)].ref, scene.sampler->nodes->at(0).child[3 - j]);
        }
        scene.pool.reset();
    }
}

// Emitters without corners are scored from their own position and cone, inside leaves as
// in nodes: a point light or a sphere is reachable from every side, and it dominates the
// choice where it is close. Oriented emitters are out of reach behind their cone.
TEST(LightSampler, EmittersWithoutCornersAreReachableFromEverySide)
{
    std::vector<emitter_record_t> records;
    records.push_back(point_light(vec(5, 5, 5), 1.0f));                                     // 0
    records.push_back(sphere(vec(-5, 5, 5), 0.3f, 1.0f));                                   // 1
    records.push_back(plane(vec(0, -5, 5), 0.5f, vec(0, 0, 4), 1.0f));                      // 2, faces +z
    for (int i = 0; i < 30; ++i)                                                            // 3.., face +z
        records.push_back(triangle(vec(float(i % 6) - 3, float(i / 6) - 3, 5), vec(float(i % 6) - 2.5f, float(i / 6) - 3, 5),
                                   vec(float(i % 6) - 3, float(i / 6) - 2.5f, 5), 1.0f));
    const scene_t scene(records);

    std::mt19937 rng(8);
    for (int k = 0; k < 500; ++k) {
        const float4 dir = random_unit(rng);
        for (const int e : {0, 1}) {
            const float4 centre = (records[std::size_t(e)].bounds_min + records[std::size_t(e)].bounds_max) * 0.5f;
            const float4 p = centre + dir * (1.5f + float(k % 7));
            EXPECT_GT(scene.pdf(p, -dir, 0, 0.0f, e), 0.0f) << "emitter " << e << " from " << p.x() << " " << p.y() << " " << p.z();
        }
    }
    // Right next to the point light it takes nearly every sample, whichever way it faces.
    EXPECT_GT(scene.pdf(vec(5, 5, 4.9f), vec(0, 0, 1), 0, 0.0f, 0), 0.9f);
    EXPECT_GT(scene.pdf(vec(5, 5, 5.1f), vec(0, 0, 1), 0, 0.0f, 0), 0.9f);
    // Below the +z plane and triangles: they cannot contribute, so they are never chosen.
    const float4 below = vec(0, 0, -3), up = vec(0, 0, 1);
    for (std::size_t e = 2; e < records.size(); ++e)
        EXPECT_EQ(scene.pdf(below, up, 0, 0.0f, int(e)), 0.0f) << "emitter " << e;
    EXPECT_NEAR(scene.pdf(below, up, 0, 0.0f, 0) + scene.pdf(below, up, 0, 0.0f, 1), 1.0f, 1e-5f);
}

// A light behind the shading surface keeps |cos θi'| weight: with a single light the
// probability is the same from both sides, and a medium vertex ignores the normal.
TEST(LightSampler, LightBehindTheSurfaceKeepsItsWeight)
{
    const scene_t scene({point_light(vec(0, 0, 2), 4.0f)});
    const float4 p = vec(0, 0, 0);
    const float w = 0.5f * scene.candidate_total(p, vec(0, 0, 1), 0);
    const float front = scene.pdf(p, vec(0, 0, 1), 0, w, 0);
    EXPECT_NEAR(front, 2.0f / 3.0f, 1e-5f);
    EXPECT_EQ(scene.pdf(p, vec(0, 0, -1), 0, w, 0), front);
    EXPECT_EQ(scene.pdf(p, vec(1, 0, 0), light_flag_medium, w, 0), front);
}

// Four-lane kernels against the C library (Cephes single precision accuracy).
TEST(LightSampler, TrigKernels)
{
    float max_asin = 0, max_acos = 0, max_cos = 0;
    for (int i = 0; i <= 200000; ++i) {
        const float x = -1.0f + float(i) * 1e-5f;
        const float4 v(std::min(x, 1.0f));
        max_asin = std::max(max_asin, std::abs(math::asin(v).x() - std::asin(v.x())));
        max_acos = std::max(max_acos, std::abs(math::acos(v).x() - std::acos(v.x())));
        const float a = float(i) * 5e-4f;  // 0 .. 100
        max_cos = std::max(max_cos, std::abs(math::cos(float4(a)).x() - std::cos(a)));
    }
    EXPECT_LT(max_asin, 4e-7f);
    EXPECT_LT(max_acos, 5e-7f);
    EXPECT_LT(max_cos, 2e-7f);
    EXPECT_EQ(math::acos(float4(1.0f)).x(), 0.0f);
    EXPECT_NEAR(math::acos(float4(-1.0f)).x(), pi, 1e-6f);
}
