// Importance-transport sampling (sample_adjoint_with_reverse and sample_adjoint): the mean
// weight of every type against the quadrature of eval_adjoint, single draws against
// closed forms worked out here in double (with a shading normal tilted away from the
// geometric one), and the smooth dielectric's energy balance.
#include "bsdf_sampling_support.h"

#include <gtest/gtest.h>

#include <array>

using namespace bsdf_sampling_test;

namespace {

const float4 up = float4(0, 0, 1, 0);
const float4 outgoing[] = {polar(0.8f, 0.3f), polar(0.3f, 2.0f), polar(-0.6f, 4.0f)};

void expect_close(const dspec& mean, const dspec& quad, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(mean.c[c], quad.c[c], 0.01 * std::abs(quad.c[c]) + 2e-3) << what << " channel " << c;
}

TEST(bsdf_sampling_adjoint, mean_weight_equals_the_integral_of_the_adjoint_evaluation)
{
    const auto types = sampling_types();
    unsigned seed = 700;
    for (const type_entry& t : types) {
        sys::sample_pool pool;
        lobe_maker maker(seed++);
        const i_bsdf* b = t.place(pool, maker, up, identity_frame());
        for (const float4& wo : outgoing) {
            const std::string what = t.name + " wo.z=" + std::to_string(wo.z());
            const dspec quad = integrate_eval(*b, wo, 0x1f, true, nullptr);
            expect_close(mean_weight(*b, slot::adjoint, wo, 0x1f, nullptr, 300), quad, what + " sample_adjoint");
            // Slot 4 weighs the principled diffuse lobe as plain Lambertian (no retro-reflection),
            // so its mean matches the evaluation over the other lobes.
            const dspec quad_glossy = integrate_eval(*b, wo, 0x17, true, nullptr);
            expect_close(mean_weight(*b, slot::adjoint_with_reverse, wo, 0x17, nullptr, 300), quad_glossy,
                         what + " sample_adjoint_with_reverse");
        }
    }
}

// ---- closed forms in double -------------------------------------------------------------

using d3 = std::array<double, 3>;

d3 to_d3(const float4& v) { return {v.x(), v.y(), v.z()}; }
double dot(const d3& a, const d3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
d3 normalized(const d3& a)
{
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}

// A shading frame tilted away from the geometric normal +z.
bsdf_frame_t tilted_frame()
{
    const float4 n = dir(0.25f, -0.15f, 1.0f);
    const float4 s = simd::normalize3(float4(1, 0, 0, 0) - n * n.x());
    const float4 t = simd::cross3(n, s);
    return {s, t, n, float4(0.0f), float4(0.0f)};
}

struct local_pair {
    d3 o, i;     // local coordinates in the shading frame
    double rho;  // (wi·ng)/(wo·ng)
};

local_pair localise(const bsdf_frame_t& f, const float4& wo, const float4& wi)
{
    const d3 s = to_d3(f.s), t = to_d3(f.t), n = to_d3(f.n), o = to_d3(wo), i = to_d3(wi);
    return {{dot(o, s), dot(o, t), dot(o, n)}, {dot(i, s), dot(i, t), dot(i, n)}, i[2] / o[2]};
}

// Unpolarised dielectric reflectance for the cosine c, with e the index on the incident
// side over the index beyond; 1 under total internal reflection.
double fresnel(double c, double e)
{
    const double sin_t2 = e * e * (1.0 - c * c);
    if (sin_t2 >= 1.0)
        return 1.0;
    const double ct = std::sqrt(1.0 - sin_t2);
    const double rs = (e * c - ct) / (e * c + ct), rp = (c - e * ct) / (c + e * ct);
    return 0.5 * (rs * rs + rp * rp);
}

double ggx_D(const d3& h, double ax, double ay)
{
    const double q = h[0] * h[0] / (ax * ax) + h[1] * h[1] / (ay * ay) + h[2] * h[2];
    return 1.0 / (M_PI * ax * ay * q * q);
}

double ggx_G1(const d3& v, double ax, double ay)
{
    const double tan2 = (ax * ax * v[0] * v[0] + ay * ay * v[1] * v[1]) / (v[2] * v[2]);
    return 2.0 / (1.0 + std::sqrt(1.0 + tan2));
}

double channel(const rgb_spec& s, int c) { return s.v[c]; }

template <class B>
sample_out draw_adjoint(const B& b, const float4& wo, math::vec2f u, float u_lobe, bool with_reverse = false)
{
    return run(b, with_reverse ? slot::adjoint_with_reverse : slot::adjoint, wo, u, u_lobe, 0x7f, nullptr);
}

TEST(bsdf_sampling_adjoint, single_lobe_weights_match_closed_forms)
{
    const bsdf_frame_t f = tilted_frame();
    sys::sample_pool pool;
    const lobe_lambert lambert{rgb_spec(0.3f, 0.6f, 0.9f, 0.0f)};
    const lobe_G glossy{rgb_spec(0.9f, 0.8f, 1.0f, 0.0f), {rgb_spec(1 / 1.45f), 1 / 1.45f}, {0.35f, 0.2f}};
    const lobe_S mirror{rgb_spec(0.7f, 0.8f, 0.9f, 0.0f), {rgb_spec(1 / 1.6f), 1 / 1.6f}};
    const lobe_P straight{rgb_spec(0.2f, 0.4f, 0.6f, 0.0f)};
    const auto* bl = place_bsdf<single_type<lobe_lambert>>(pool, up, f, lambert);
    const auto* bg = place_bsdf<single_type<lobe_G>>(pool, up, f, glossy);
    const auto* bs = place_bsdf<single_type<lobe_S>>(pool, up, f, mirror);
    const auto* bp = place_bsdf<single_type<lobe_P>>(pool, up, f, straight);

    point_source u(21);
    int checked_glossy = 0;
    for (int k = 0; k < 400; ++k) {
        const float4 wo = k % 2 ? dir(0.3f + 0.001f * k, -0.2f, 0.9f) : dir(-0.6f, 0.1f * (k % 7), 0.45f);
        const math::vec2f p = u();

        const sample_out l = draw_adjoint(*bl, wo, p, 0.5f);
        ASSERT_EQ(l.valid, l.s.wi.z() > 0.0f);  // a draw about the tilted n can leave below ng
        const local_pair a = localise(f, wo, l.s.wi);
        for (int c = 0; c < 3 && l.valid; ++c) {
            // f·|cos wo|·|ρ| / pdf with f = R/π and pdf = |cos wi|/π
            const double expect = channel(lambert.reflectance, c) / M_PI * std::abs(a.o[2]) * std::abs(a.rho) /
                                  (std::abs(a.i[2]) / M_PI);
            EXPECT_NEAR(channel(l.weight, c), expect, 1e-4 * expect + 1e-6);
        }
        EXPECT_NEAR(l.s.pdf, std::abs(a.i[2]) / M_PI, 1e-5);

        const sample_out g = draw_adjoint(*bg, wo, p, 0.5f);
        if (g.valid) {
            ++checked_glossy;
            const local_pair b = localise(f, wo, g.s.wi);
            d3 h = normalized({b.o[0] + b.i[0], b.o[1] + b.i[1], b.o[2] + b.i[2]});
            if (h[2] < 0)
                h = {-h[0], -h[1], -h[2]};
            const double ax = 0.35, ay = 0.2, D = ggx_D(h, ax, ay), oh = std::abs(dot(b.o, h));
            const double pdf = D * h[2] / (4.0 * oh);
            EXPECT_NEAR(g.s.pdf, pdf, 1e-3 * pdf + 1e-6);
            for (int c = 0; c < 3; ++c) {
                const double F = fresnel(oh, 1 / 1.45);
                const double bsdf = F * channel(glossy.tint, c) * D * ggx_G1(b.o, ax, ay) * ggx_G1(b.i, ax, ay) /
                                    (4.0 * std::abs(b.o[2]) * std::abs(b.i[2]));
                const double expect = bsdf * std::abs(b.o[2]) * std::abs(b.rho) / pdf;
                EXPECT_NEAR(channel(g.weight, c), expect, 2e-3 * expect + 1e-6) << k;
            }
            EXPECT_FLOAT_EQ(g.roughness, std::pow(0.35f * 0.2f, 0.25f));
        }

        const sample_out s = draw_adjoint(*bs, wo, p, 0.5f);
        // the mirror direction about the tilted shading normal can leave below ng
        ASSERT_EQ(s.valid, s.s.wi.z() > 0.0f);
        const local_pair m = localise(f, wo, s.s.wi);
        EXPECT_NEAR(m.i[0], -m.o[0], 1e-5);
        EXPECT_NEAR(m.i[1], -m.o[1], 1e-5);
        EXPECT_NEAR(m.i[2], m.o[2], 1e-5);
        for (int c = 0; c < 3; ++c) {
            const double expect = fresnel(std::abs(m.o[2]), 1 / 1.6) * channel(mirror.tint, c) * std::abs(m.rho);
            EXPECT_NEAR(channel(s.weight, c), expect, 1e-4 * expect + 1e-6);
        }

        const sample_out t = draw_adjoint(*bp, wo, p, 0.5f);
        ASSERT_TRUE(t.valid);
        EXPECT_EQ(t.lobe, 0x42);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(channel(t.weight, c), channel(straight.tint, c), 1e-5);  // |ρ| = 1 for wi = −wo
    }
    EXPECT_GT(checked_glossy, 200);
}

// A composite's slot 5 weight is the chosen candidate's importance weight times |ρ| over its
// selection probability, the selection weights being the candidates' channel sums.
TEST(bsdf_sampling_adjoint, composite_weight_is_candidate_over_selection_probability)
{
    const bsdf_frame_t f = tilted_frame();
    sys::sample_pool pool;
    const lobe_D diffuse{rgb_spec(0.6f, 0.3f, 0.2f, 0.0f), 0.7f};
    const lobe_S mirror{rgb_spec(0.9f), {rgb_spec(1 / 1.5f), 1 / 1.5f}};
    const lobe_T refract{rgb_spec(1.0f), {rgb_spec(1 / 1.5f), 1 / 1.5f}};
    const auto* ds = place_bsdf<composite_type<lobe_D, lobe_S>>(pool, up, f, std::tuple{diffuse, mirror});
    const auto* st = place_bsdf<composite_type<lobe_S, lobe_T>>(pool, up, f, std::tuple{mirror, refract});

    point_source u(4);
    int picks[2] = {0, 0};
    for (int k = 0; k < 300; ++k) {
        const float4 wo = dir(0.2f - 0.002f * k, 0.3f, 0.8f);
        const math::vec2f p = u();
        const float u_lobe = u.next();

        const sample_out a = draw_adjoint(*ds, wo, p, u_lobe);
        const local_pair d = localise(f, wo, a.s.wi);
        ASSERT_EQ(a.valid, a.s.wi.z() > 0.0f);
        if (!a.valid)
            continue;  // a mirror direction below ng
        const double F = fresnel(std::abs(d.o[2]), 1 / 1.5);
        // The diffuse candidate, drawn from the same point: cosine-weighted about n.
        const double phi = 2 * M_PI * p.x, cos_dt = std::sqrt(double(p.y)), sin_dt = std::sqrt(1.0 - p.y);
        const d3 di = {std::cos(phi) * sin_dt, std::sin(phi) * sin_dt, d.o[2] >= 0 ? cos_dt : -cos_dt};
        // its importance weight, with the retro-reflection factors
        d3 wd;
        const double cos_d2 = 0.5 * (1.0 + dot(d.o, di)), kk = 2.0 * cos_d2 * 0.7 - 0.5;
        double wd_sum = 0.0, ws_sum = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double ro = 1 + kk * std::pow(1 - std::abs(d.o[2]), 5), ri = 1 + kk * std::pow(1 - std::abs(di[2]), 5);
            wd[c] = channel(diffuse.reflectance, c) * ro * ri * std::abs(d.o[2]) / std::abs(di[2]);
            wd_sum += wd[c];
            ws_sum += F * 0.9;
        }
        if (a.lobe == 0x09) {
            ++picks[0];
            // wi was drawn by the diffuse lobe; its own candidate weights are recomputed
            // from the drawn pair, the mirror's from wo alone.
            for (int c = 0; c < 3; ++c) {
                const double expect = wd[c] * std::abs(d.rho) * (wd_sum + ws_sum) / wd_sum;
                EXPECT_NEAR(channel(a.weight, c), expect, 2e-4 * expect + 1e-6);
            }
            EXPECT_NEAR(a.s.pdf, std::abs(d.i[2]) / M_PI * wd_sum / (wd_sum + ws_sum), 1e-5);
        } else {
            ASSERT_EQ(a.lobe, 0x21);
            ++picks[1];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(channel(a.weight, c), F * 0.9 * std::abs(d.rho) * (wd_sum + ws_sum) / ws_sum, 1e-4);
        }

        const sample_out b = draw_adjoint(*st, wo, p, u_lobe, true);
        if (!b.valid)
            continue;
        const local_pair e = localise(f, wo, b.s.wi);
        const double Fo = fresnel(std::abs(e.o[2]), 1 / 1.5);
        const double cos_t = std::sqrt(1 - (1 - e.o[2] * e.o[2]) / (1.5 * 1.5));
        const double wt = (1 - Fo) * std::abs(e.o[2]) / cos_t, wr = Fo * 0.9;
        if (b.lobe == 0x22) {
            EXPECT_NEAR(std::abs(e.i[2]), cos_t, 1e-5);
            EXPECT_NEAR(b.weight.v[0], wt * std::abs(e.rho) * (wt + wr) / wt, 1e-4);
            EXPECT_NEAR(b.s.pdf, wt / (wt + wr), 1e-5);
            // the reverse weight is η²·T, scaled by its own selection probability
            const double rt = (1 - Fo) / (1.5 * 1.5), rr = wr;
            EXPECT_NEAR(b.reverse_weight.v[0], rt * (rt + rr) / rt, 1e-4);
            EXPECT_NEAR(b.reverse_pdf, rt / (rt + rr), 1e-5);
        } else {
            ASSERT_EQ(b.lobe, 0x21);
        }
    }
    EXPECT_GT(picks[0], 15);
    EXPECT_GT(picks[1], 15);
}

// A smooth dielectric with tint 1 loses and gains nothing in importance transport when the
// shading normal is the geometric one: every draw weighs F/F or T/T.
TEST(bsdf_sampling_adjoint, smooth_dielectric_conserves_energy)
{
    sys::sample_pool pool;
    for (const float eta : {1 / 1.5f, 1.5f}) {
        const fresnel_t fr{rgb_spec(eta), eta};
        const auto* st = place_bsdf<composite_type<lobe_S, lobe_T>>(pool, up, identity_frame(),
                                                                    std::tuple{lobe_S{rgb_spec(1.0f), fr}, lobe_T{rgb_spec(1.0f), fr}});
        for (const float cos_o : {0.95f, 0.6f, 0.2f}) {
            const float4 wo = polar(cos_o, 0.7f);
            for (const slot s : {slot::adjoint, slot::adjoint_with_reverse}) {
                const dspec m = mean_weight(*st, s, wo, 0x7f, nullptr, 100);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(m.c[c], 1.0, 1e-3) << "eta " << eta << " cos " << cos_o << " " << slot_name(s);
            }
        }
    }
}

// Without a diffuse lobe both adjoint slots draw and weigh alike.
TEST(bsdf_sampling_adjoint, both_adjoint_slots_agree_without_a_diffuse_lobe)
{
    const auto types = sampling_types();
    point_source u(31);
    unsigned seed = 900;
    for (const type_entry& t : types) {
        if (t.name.find("lobe_D") != std::string::npos || t.name == "lobe_lambert")
            continue;
        sys::sample_pool pool;
        lobe_maker maker(seed++);
        const i_bsdf* b = t.place(pool, maker, up, tilted_frame());
        for (int k = 0; k < 50; ++k) {
            const float4 wo = outgoing[k % 3];
            const math::vec2f p = u();
            const float ul = u.next();
            const sample_out a = run(*b, slot::adjoint, wo, p, ul, 0x7f, nullptr);
            const sample_out r = run(*b, slot::adjoint_with_reverse, wo, p, ul, 0x7f, nullptr);
            ASSERT_EQ(a.valid, r.valid) << t.name;
            if (!a.valid)
                continue;
            EXPECT_EQ(a.lobe, r.lobe) << t.name;
            EXPECT_NEAR(a.s.pdf, r.s.pdf, 1e-5f * a.s.pdf) << t.name;
            EXPECT_FLOAT_EQ(a.roughness, r.roughness);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a.weight.v[c], r.weight.v[c], 1e-5f * a.weight.v[c] + 1e-7f) << t.name;
        }
    }
}

} // namespace
