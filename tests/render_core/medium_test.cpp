// Media and the Henyey–Greenstein phase function: precedence, transmittance, the expected
// weights of distance sampling, argument checks, and the phase function's normalisation,
// mean cosine and sampling.
#include "base/sampler.h"
#include "ids.h"
#include "base/path_context.h"
#include "media/dielectric.h"
#include "media/henyey_greenstein.h"
#include "media/medium_queries.h"
#include "media/uniform_medium.h"
#include "media/vacuum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

using namespace VORTA_NS;

namespace {

// Uniform numbers in [0, 0.99999994] for the media's get_1d.
class uniform_sampler final : public sampler_t {
public:
    // Seeded Mersenne Twister, so each fixture replays the same number sequence and the
    // statistical tests below give the same result on every run.
    explicit uniform_sampler(unsigned seed) : rng(seed) {}
    // Only get_1d, get_2d and get_3d produce numbers; clone, the array requests and the
    // camera-sample accessors return zero or null.
    plexo::iptr<i_sampler_t> clone(int) override { return nullptr; }
    std::uint64_t request_1d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_2d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_3d_array(std::uint64_t) override { return 0; }
    // A float uniform_real_distribution can round up to 1.0f, so each draw is clamped to the
    // largest float below one, keeping every sample in [0, 1).
    float get_1d() override { return std::min(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng), 0.99999994f); }
    math::vec2f get_2d() override { return {get_1d(), get_1d()}; }
    math::vec4f get_3d() override { return {get_1d(), get_1d(), get_1d(), 0.0f}; }
    const math::vec2f* get_filter_offsets() override { return nullptr; }
    const math::vec2f* get_lens_samples() override { return nullptr; }
    const float* get_time_samples() override { return nullptr; }
    const float* get_1d_array(std::uint64_t) override { return nullptr; }
    const math::vec2f* get_2d_array(std::uint64_t) override { return nullptr; }
    const math::vec4f* get_3d_array(std::uint64_t) override { return nullptr; }
    std::mt19937 rng;
};

// Builds a ray along +x whose interval [tnear, tfar] is the segment a medium acts on, with all
// other fields zero; segment(0.2, 0.9) spans a length of 0.7.
RTCRay segment(float tnear, float tfar)
{
    RTCRay r{};
    r.tnear = tnear;
    r.tfar = tfar;
    r.dir_x = 1.0f;
    return r;
}

// Wires a fresh sample pool and the seeded sampler into a path context; sampler and pool are
// declared before ctx, so they are destroyed after it.
struct fixture {
    uniform_sampler sampler{5};
    sys::sample_pool pool;
    path_context_t ctx;
    fixture()
    {
        ctx.pool = &pool;
        ctx.sampler = &sampler;
    }
};

TEST(medium, precedence_and_index)
{
    struct row {
        float ior;
        int given, expect;
    };
    // Each row gives an index, the precedence passed in and the one expected back: 1 and 1.000005
    // keep the given 1, while 1.00001, 0.99999 and 1.33 add 10 to give 11, and 1.5 with 3 gives
    // 13. Dielectrics and uniform media must agree.
    const row rows[] = {{1.0f, 1, 1}, {1.000005f, 1, 1}, {1.00001f, 1, 11}, {0.99999f, 1, 11}, {1.33f, 1, 11}, {1.5f, 3, 13}};
    path_context_t ctx;
    for (const row& r : rows) {
        auto d = dielectric_t::create(r.given, r.ior);
        EXPECT_EQ(d->get_precedence(), r.expect) << r.ior;
        EXPECT_EQ(d->ior(ctx), r.ior);
        auto u = uniform_medium_t::create(r.given, r.ior, rgb_spec(1.0f), rgb_spec(1.0f), 0.5f);
        EXPECT_EQ(u->get_precedence(), r.expect) << r.ior;
    }
    // A vacuum takes no index, keeps the precedence it is given unchanged and reports an index of
    // exactly 1.
    auto v = vacuum_t::create(7);
    EXPECT_EQ(v->get_precedence(), 7);
    EXPECT_EQ(v->ior(ctx), 1.0f);
}

TEST(medium, interfaces_and_reference_counts)
{
    auto u = uniform_medium_t::create(1, 1.33f, rgb_spec(0.1f), rgb_spec(0.2f), 0.0f);
    // Querying the medium for iid_param and the result back for iid_medium must land on the same
    // object, while an unrelated interface such as iid_surface_emission yields an empty pointer.
    auto p = plexo::iptr<i_param_t>::query(u, iid_param);
    ASSERT_TRUE(p);
    auto back = plexo::iptr<i_medium_t>::query(p, iid_medium);
    EXPECT_EQ(back.get(), u.get());
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(u, iid_surface_emission));
    EXPECT_EQ(u->add_ref(), 4);  // u, p, back and this one
    EXPECT_EQ(u->release(), 3);
}

TEST(medium, rejects_invalid_coefficients)
{
    // Rejected: a negative channel in either coefficient, a NaN coefficient, g of 1 or −1, and
    // indices 0 and −1.5. All-zero coefficients with g = 0.999 are accepted.
    EXPECT_THROW(uniform_medium_t::create(1, 1.0f, rgb_spec(-0.1f, 1.0f, 1.0f), rgb_spec(1.0f), 0.0f), std::invalid_argument);
    EXPECT_THROW(uniform_medium_t::create(1, 1.0f, rgb_spec(1.0f), rgb_spec(1.0f, 1.0f, -2.0f), 0.0f), std::invalid_argument);
    EXPECT_THROW(uniform_medium_t::create(1, 1.0f, rgb_spec(std::nanf("")), rgb_spec(1.0f), 0.0f), std::invalid_argument);
    EXPECT_THROW(uniform_medium_t::create(1, 1.0f, rgb_spec(1.0f), rgb_spec(1.0f), 1.0f), std::invalid_argument);
    EXPECT_THROW(uniform_medium_t::create(1, 1.0f, rgb_spec(1.0f), rgb_spec(1.0f), -1.0f), std::invalid_argument);
    EXPECT_THROW(uniform_medium_t::create(1, 0.0f, rgb_spec(1.0f), rgb_spec(1.0f), 0.0f), std::invalid_argument);
    EXPECT_THROW(dielectric_t::create(1, -1.5f), std::invalid_argument);
    EXPECT_NO_THROW(uniform_medium_t::create(1, 1.0f, rgb_spec(0.0f), rgb_spec(0.0f), 0.999f));
}

TEST(medium, transmittance)
{
    fixture f;
    // σt = σa + σs = (1, 2, 4), so over 0.9 − 0.2 = 0.7 the expected transmittance is exp(−0.7),
    // exp(−1.4) and exp(−2.8), and mean is their plain average.
    auto u = uniform_medium_t::create(1, 1.0f, rgb_spec(0.5f, 1.0f, 3.0f), rgb_spec(0.5f, 1.0f, 1.0f), 0.3f);
    rgb_spec T;
    float mean;
    RTCRay r = segment(0.2f, 0.9f);
    // The query holds pointers, so reassigning r below makes the same q read the new segment
    // without being rebuilt.
    medium_transmittance_query_t q{&r, &T, &mean, &f.ctx};
    u->transmittance(q);
    const float expect[3] = {std::exp(-0.7f), std::exp(-1.4f), std::exp(-2.8f)};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(T.v[c], expect[c], 1e-6f);
    EXPECT_NEAR(mean, (expect[0] + expect[1] + expect[2]) / 3, 1e-6f);

    // A zero-length segment gives exp(0) = 1 in every channel.
    r = segment(0.5f, 0.5f);
    u->transmittance(q);
    EXPECT_EQ(T.v[0], 1.0f);
    EXPECT_EQ(mean, 1.0f);

    // An endless segment gives exp(−∞) = 0.
    r = segment(0.0f, std::numeric_limits<float>::infinity());
    u->transmittance(q);
    EXPECT_EQ(T.v[2], 0.0f);
    EXPECT_EQ(mean, 0.0f);

    // Clear media, tested on the infinite segment still in r: transmittance must overwrite the −1
    // fill with 1 and sample must return no phase. The negative fills of dist and w would show any
    // write.
    for (auto m : {vacuum_t::create(0), dielectric_t::create(1, 1.5f)}) {
        T = rgb_spec(-1.0f);
        m->transmittance(q);
        EXPECT_EQ(T.v[1], 1.0f);
        EXPECT_EQ(mean, 1.0f);
        float dist = -1.0f;
        float pdf = -2.0f;
        rgb_spec w(-3.0f);
        medium_sample_query_t s{&r, &dist, &w, &pdf, &f.ctx};
        EXPECT_EQ(m->sample(s), nullptr);
        EXPECT_EQ(dist, -1.0f) << "a clear medium leaves the outputs alone";
        EXPECT_EQ(w.v[0], -3.0f);
    }
}

// With σt = (1, 2, 4) over d = 0.7 the expected weight of passing is T and that of
// scattering (σs/σt)(1 − T), per channel.
TEST(medium, distance_sampling_expected_weights)
{
    fixture f;
    // These sum to σt = (1, 2, 4), with σs/σt = (0.75, 0.25, 0.75).
    const rgb_spec sa(0.25f, 1.5f, 1.0f), ss(0.75f, 0.5f, 3.0f);
    auto u = uniform_medium_t::create(1, 1.0f, sa, ss, 0.6f);
    const float d = 0.7f;
    RTCRay r = segment(0.0f, d);
    double pass[3] = {0, 0, 0}, scatter[3] = {0, 0, 0};
    // Two million draws are used for the 0.5% relative tolerance checked below.
    const int n = 2000000;
    int scattered = 0;
    for (int i = 0; i < n; ++i) {
        float dist, pdf;
        rgb_spec w;
        medium_sample_query_t q{&r, &dist, &w, &pdf, &f.ctx};
        // A phase means the draw scattered before the end of the segment; none means it passed and
        // dist is the full length d. In both cases w is the weight to accumulate.
        i_phase* phase = u->sample(q);
        double* acc = phase ? scatter : pass;
        if (phase) {
            ++scattered;
            EXPECT_LT(dist, d);
            // The static_cast assumes the uniform medium's phase is a henyey_greenstein; its g
            // must be the 0.6 the medium was created with and its address 32-byte aligned.
            EXPECT_EQ(static_cast<henyey_greenstein*>(phase)->g, 0.6f);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(phase) % 32, 0u);
        } else {
            EXPECT_EQ(dist, d);
        }
        for (int c = 0; c < 3; ++c)
            acc[c] += w.v[c];
        // Resetting the pool every thousand draws keeps its memory bounded; no phase pointer is
        // kept past its own iteration.
        if (i % 1000 == 999)
            f.pool.reset();
    }
    const float st[3] = {1, 2, 4};
    for (int c = 0; c < 3; ++c) {
        // For channel 2: T = exp(−2.8) ≈ 0.061 and S = 0.75 × (1 − 0.061) ≈ 0.704. Channel 0 gives
        // T ≈ 0.497 and S ≈ 0.377.
        const double T = std::exp(-double(st[c]) * d);
        EXPECT_NEAR(pass[c] / n, T, 0.005 * T) << c;
        const double S = ss.v[c] / st[c] * (1 - T);
        EXPECT_NEAR(scatter[c] / n, S, 0.005 * S) << c;
    }
    // More than a quarter of the draws, 500000 of two million, must have returned a phase.
    EXPECT_GT(scattered, n / 4);
}

TEST(medium, distance_sampling_edge_cases)
{
    fixture f;
    float dist, pdf;
    rgb_spec w;
    RTCRay r = segment(0.0f, std::numeric_limits<float>::infinity());
    medium_sample_query_t q{&r, &dist, &w, &pdf, &f.ctx};
    // With σt = 1 on an infinite segment, T = 0, so passing is impossible and each of the hundred
    // draws must return a phase.
    auto dense = uniform_medium_t::create(1, 1.0f, rgb_spec(0.5f), rgb_spec(0.5f), 0.0f);
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(dense->sample(q), nullptr) << "an endless segment always scatters";
    // Zero coefficients never scatter: each pass must report weight 1 and pdf 1, even on the
    // infinite segment.
    auto empty = uniform_medium_t::create(1, 1.0f, rgb_spec(0.0f), rgb_spec(0.0f), 0.0f);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(empty->sample(q), nullptr);
        EXPECT_NEAR(w.v[0], 1.0f, 1e-6f);
        EXPECT_NEAR(pdf, 1.0f, 1e-6f);
    }
    // a passed segment in a medium with different σt per channel: weight T / mean(T)
    r = segment(0.0f, 0.1f);
    // σs = 0 and σt = (0, 1, 2) over length 0.1. Draws that return a phase are discarded until one
    // passes, and the weight and pdf of that pass are checked.
    auto tinted = uniform_medium_t::create(1, 1.0f, rgb_spec(0.0f, 1.0f, 2.0f), rgb_spec(0.0f), 0.0f);
    while (tinted->sample(q) != nullptr) {
    }
    // T = (1, 0.905, 0.819) with mean m ≈ 0.908, so the expected weights are about (1.101, 0.997,
    // 0.902) and the pdf is m.
    const double T[3] = {1.0, std::exp(-0.1), std::exp(-0.2)}, m = (T[0] + T[1] + T[2]) / 3;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(w.v[c], T[c] / m, 1e-4);
    EXPECT_NEAR(pdf, m, 1e-6);
}

TEST(henyey_greenstein, integrates_to_one_with_mean_cosine_g)
{
    path_context_t ctx;
    // A unit vector orthogonal to (1, 0, 0), so every wi built from it below has unit length.
    const float4 wo(0.0f, 0.6f, 0.8f, 0.0f);
    // Integrate over the sphere around wo: polar grid in cos θ from wo.
    for (const float g : {-0.9f, -0.3f, 0.0f, 0.0009f, 0.5f, 0.85f}) {
        // The g values cover both signs, isotropic 0, the near-zero 0.0009 and strong forward
        // scattering at 0.85.
        const henyey_greenstein hg(g);
        const int n = 20000;
        double total = 0.0, mean_cos = 0.0;
        for (int i = 0; i < n; ++i) {
            // Midpoint rule over cos θ in [−1, 1] with cell width 2/n. The density depends only on
            // θ, so each cell contributes pdf × 2π × 2/n.
            const double c = -1.0 + (i + 0.5) * 2.0 / n;
            const float4 wi = wo * float(c) + float4(1, 0, 0, 0) * float(std::sqrt(1 - c * c));
            rgb_spec v;
            float pdf;
            hg.eval(v, wo, wi, &pdf, ctx);
            // The phase value must equal its own density, so that sampling it exactly gives weight
            // 1.
            EXPECT_EQ(v.v[1], pdf);
            total += pdf * 2.0 * M_PI * (2.0 / n);
            mean_cos += -c * pdf * 2.0 * M_PI * (2.0 / n);  // cosine to the direction of travel −wo
        }
        EXPECT_NEAR(total, 1.0, 2e-3) << g;
        EXPECT_NEAR(mean_cos, g, 2e-3) << g;
    }
    rgb_spec v;
    float pdf;
    // With g = 0 the density is isotropic, 1/(4π) ≈ 0.0795775 for any pair of directions, here wi
    // = wo.
    henyey_greenstein(0.0f).eval(v, wo, wo, &pdf, ctx);
    EXPECT_FLOAT_EQ(pdf, 0.07957747f);
}

TEST(henyey_greenstein, sampling_matches_the_density)
{
    path_context_t ctx;
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    // Three axes and one off-axis unit vector (0.2304 + 0.36 + 0.4096 = 1), so the sampling frame
    // is exercised for several wo.
    for (const float4 wo : {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 0), float4(0.48f, -0.6f, 0.64f, 0)}) {
        for (const float g : {-0.7f, 0.0f, 0.0009f, 0.4f, 0.9f}) {
            const henyey_greenstein hg(g);
            double mean_cos = 0.0;
            const int n = 100000;
            for (int i = 0; i < n; ++i) {
                // Clamped like uniform_sampler::get_1d to stay below 1.
                const float u[2] = {std::min(uni(rng), 0.99999994f), std::min(uni(rng), 0.99999994f)};
                rgb_spec w;
                bsdf_sample_t s;
                int flags = 0;
                hg.sample(w, wo, u, s, &flags, ctx);
                // Every draw must report the same flag value and a weight of exactly 1 in channel
                // 0, because the sampled density equals the phase value.
                ASSERT_EQ(flags, 0x14);
                ASSERT_EQ(w.v[0], 1.0f);
                ASSERT_NEAR(simd::dot3(s.wi, s.wi), 1.0f, 1e-4f);
                rgb_spec v;
                float pdf;
                hg.eval(v, wo, s.wi, &pdf, ctx);
                // The pdf returned by sample must match eval's for the sampled direction within
                // 0.2% plus 1e-5.
                ASSERT_NEAR(s.pdf, pdf, 2e-3f * pdf + 1e-5f);
                // Negated because wo points back along the incoming ray; the average cosine to the
                // direction of travel estimates g.
                mean_cos += -simd::dot3(wo, s.wi);
            }
            // For |g| < 0.001, which only 0 and 0.0009 meet here, the expected mean is taken as 0.
            EXPECT_NEAR(mean_cos / n, std::abs(g) < 0.001f ? 0.0 : g, 0.01) << g;
        }
    }
}

} // namespace
