// Radiance-transport sampling (sample_with_reverse and sample) of every BSDF type with
// random lobe parameters: the mean sampled weight against the quadrature of the
// evaluation, and the distribution of sampled directions against the evaluated density.
#include "bsdf_sampling_support.h"

#include <gtest/gtest.h>

using namespace bsdf_sampling_test;

namespace {

const float4 up = float4(0, 0, 1, 0);

// wo above the surface, steep and shallow, and one from below.
const float4 outgoing[] = {polar(0.8f, 0.3f), polar(0.3f, 2.0f), polar(-0.6f, 4.0f)};

// |mean − quadrature| within 1 % per channel, with a small absolute floor for channels
// that are nearly black.
void expect_close(const dspec& mean, const dspec& quad, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(mean.c[c], quad.c[c], 0.01 * std::abs(quad.c[c]) + 2e-3) << what << " channel " << c;
}

// Only the non-delta lobes have an evaluation to integrate; the delta lobes are checked in
// the slot tests.
constexpr int non_delta = 0x1f;

TEST(bsdf_sampling_radiance, mean_weight_equals_the_integral_of_the_evaluation)
{
    const auto types = sampling_types();
    test_sampler sampler(5);
    unsigned seed = 100;
    for (const type_entry& t : types) {
        sys::sample_pool pool;
        lobe_maker maker(seed++);
        const i_bsdf* b = t.place(pool, maker, up, identity_frame());
        for (const float4& wo : outgoing) {
            const std::string what = t.name + " wo.z=" + std::to_string(wo.z());
            const dspec quad = integrate_eval(*b, wo, non_delta, false, &sampler);
            expect_close(mean_weight(*b, slot::radiance, wo, non_delta, &sampler, 300), quad, what + " sample");
            // Slot 2 weighs the principled diffuse lobe as plain Lambertian (no retro-reflection),
            // so its mean matches the evaluation over the other lobes. Slot 2 selects by the
            // candidates' own weights, which are never zero for a valid candidate, so the
            // reference must not lose a lobe whose four-draw albedo estimate happens to be zero
            // (a grazing clear coat with every draw below the horizon): a half vector at the
            // normal keeps every estimate positive.
            fixed_sampler reference({0.5f, 0.01f});
            const dspec quad_glossy = integrate_eval(*b, wo, 0x17, false, &reference);
            expect_close(mean_weight(*b, slot::with_reverse, wo, 0x17, &sampler, 600), quad_glossy,
                         what + " sample_with_reverse");
        }
    }
}

// With a fixed sampler the glossy selection estimates are the same in eval and sample, so
// the directions slot 3 draws follow eval's pdf exactly, the draws that come back invalid
// (a pick landing on a failed candidate) included as lost mass.
TEST(bsdf_sampling_radiance, sampled_directions_follow_the_evaluated_density)
{
    const auto types = sampling_types();
    fixed_sampler sampler({0.37f, 0.61f});
    i_sampler_t* sp = &sampler;
    unsigned seed = 300;
    for (const type_entry& t : types) {
        sys::sample_pool pool;
        lobe_maker maker(seed++);
        const i_bsdf* b = t.place(pool, maker, up, identity_frame());
        for (const float4& wo : {outgoing[0], outgoing[2]}) {
            int mask = non_delta;
            if (b->count_lobes(non_delta) == 0)
                continue;  // nothing to draw; the slot tests cover the invalid answer
            point_source u(seed);
            const chi_square_result r = chi_square(
                [&](float4& w) {
                    const sample_out o = run(*b, slot::radiance, wo, u(), u.next(), non_delta, &sampler);
                    w = o.s.wi;
                    return o.valid;
                },
                [&](const float4& wi) {
                    rgb_spec v;
                    float pdf;
                    bool valid;
                    b->eval({&wo, &wi, &mask, &v, &pdf, &valid, &sp});
                    return valid ? double(pdf) : 0.0;
                },
                200000, 16, 16, 24);
            EXPECT_GT(r.p_value, 1e-4) << t.name << " wo.z=" << wo.z() << " chi2=" << r.statistic << " dof=" << r.dof;
        }
    }
}

// The pdf each slot 3 draw reports is the density eval gives for the same pair.
TEST(bsdf_sampling_radiance, reported_pdf_matches_evaluation)
{
    const auto types = sampling_types();
    fixed_sampler sampler({0.2f, 0.8f});
    i_sampler_t* sp = &sampler;
    point_source u(9);
    unsigned seed = 500;
    for (const type_entry& t : types) {
        sys::sample_pool pool;
        lobe_maker maker(seed++);
        const i_bsdf* b = t.place(pool, maker, up, identity_frame());
        int mask = non_delta;
        for (int k = 0; k < 200; ++k) {
            const float4 wo = outgoing[k % 3];
            const sample_out o = run(*b, slot::radiance, wo, u(), u.next(), non_delta, &sampler);
            if (!o.valid)
                continue;
            rgb_spec v;
            float pdf;
            bool valid;
            b->eval({&wo, &o.s.wi, &mask, &v, &pdf, &valid, &sp});
            ASSERT_TRUE(valid) << t.name;
            EXPECT_NEAR(o.s.pdf, pdf, 1e-4f * pdf + 1e-6f) << t.name;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(o.weight.v[c] * o.s.pdf, v.v[c], 2e-4f * v.v[c] + 1e-6f) << t.name;
        }
    }
}

} // namespace
