// The lobes on their own, in the shading frame: Fresnel term, microfacet distributions,
// reciprocity, agreement of sampling with evaluation, sampled directions against the
// evaluated density, and the normalisation of that density.
#include "bsdf/bsdf_types.h"
#include "bsdf_test_support.h"

#include <gtest/gtest.h>

#include <boost/math/quadrature/gauss_kronrod.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace VORTA_NS;
using namespace bsdf_test;

namespace {

// Index ratio for light entering glass of index 1.5 from outside.
constexpr float inv_15 = 1.0f / 1.5f;

// The same index ratio in all four spectral channels, plus the scalar eta.
fresnel_t fresnel(float eta) { return {rgb_spec(eta, eta, eta, eta), eta}; }

// One lobe behind a uniform face, for the tables below.
struct lobe_case {
    std::string name;
    // Taken from the lobe's flags, so the tests know which side of the surface wi is expected on.
    bool reflection;  // a reflection lobe (else a transmission lobe)
    // Only the generalised reciprocity test reads this; reflection lobes keep the default 1.
    float eta;        // fresnel.eta of a transmission lobe
    // Both return whether the pair is valid and fill value and pdf. value is f(wo, wi)·|wi.z|, as
    // the reciprocity test divides it back out.
    std::function<bool(const float4&, const float4&, rgb_spec&, float&)> eval, eval_adjoint;
    // Fills the candidate's direction, weight, pdf, flags and valid bit from two uniform numbers.
    std::function<void(sample_variant, const float4&, float, float, lobe_candidate&)> sample;
};

template <class Lobe>
lobe_case make_case(std::string name, const Lobe& l, float eta = 1.0f)
{
    // The lambdas capture the lobe by value, so a case stays usable after the argument it was made
    // from is gone.
    return {std::move(name), (Lobe::flags & lobe::reflection) != 0, eta,
            [l](const float4& o, const float4& i, rgb_spec& v, float& p) { return l.eval(o, i, v, p); },
            [l](const float4& o, const float4& i, rgb_spec& v, float& p) { return l.eval_adjoint(o, i, v, p); },
            [l](sample_variant var, const float4& o, float u0, float u1, lobe_candidate& c) { l.sample(var, o, u0, u1, c); }};
}

lobe_D diffuse(float roughness) { return {rgb_spec(0.8f, 0.6f, 0.4f, 0.0f), roughness}; }
lobe_G glossy(float ax, float ay, float eta = inv_15) { return {rgb_spec(1.0f), fresnel(eta), {ax, ay}}; }
lobe_C coat(float alpha) { return {rgb_spec(0.25f), fresnel(1.5f), {alpha}}; }
lobe_M rough_glass(float eta, float alpha) { return {rgb_spec(0.9f, 0.8f, 1.0f, 1.0f), fresnel(eta), {alpha}}; }

// The non-delta lobes in the forms the principled material builds them.
std::vector<lobe_case> smooth_density_lobes()
{
    // Three transmission cases cover light entering glass (1/1.5), leaving it (1.5) and an
    // index-matched interface (1).
    return {make_case("disney_diffuse", diffuse(0.7f)),
            make_case("lambertian", lobe_lambert{rgb_spec(0.5f)}),
            make_case("ggx_anisotropic", glossy(0.35f, 0.15f)),
            make_case("ggx_isotropic_rough", glossy(0.8f, 0.8f)),
            make_case("gtr1_coat", coat(0.1f)),
            make_case("gtr1_coat_alpha_1", coat(1.0f)),
            make_case("rough_transmission_entering", rough_glass(inv_15, 0.3f), inv_15),
            make_case("rough_transmission_leaving", rough_glass(1.5f, 0.45f), 1.5f),
            make_case("rough_transmission_index_matched", rough_glass(1.0f, 0.5f), 1.0f)};
}

// The denominator is floored at 1e-6, so two values near zero are compared by absolute difference
// times 1e6. For a = 0.5 and b = 0.501 the result is 0.001/0.501 ≈ 2e-3.
float rel_diff(float a, float b) { return std::abs(a - b) / std::max({std::abs(a), std::abs(b), 1e-6f}); }

} // namespace

// ---- Fresnel -------------------------------------------------------------------------------

TEST(fresnel_dielectric, reflectance_at_known_angles)
{
    struct row {
        float eta, cos_theta, expected;
    };
    const row rows[] = {
        {1.5f, 1.0f, 0.04f},        // normal incidence from the dense side
        {inv_15, 1.0f, 0.04f},      // and from the thin side
        {1.0f, 0.3f, 0.0f},         // no interface
        {1.5f, 0.7450f, 1.0f},      // total internal reflection below sqrt(1 − 1/1.5²) = 0.74536
        {1.5f, 0.2f, 1.0f},
        {inv_15, 0.0f, 1.0f},       // grazing incidence from the thin side
    };
    // Every channel shares one eta, so the red and blue results must be bit-identical.
    for (const row& r : rows) {
        const rgb_spec f = fresnel(r.eta).eval(r.cos_theta);
        EXPECT_NEAR(f.r(), r.expected, 1e-5f) << "eta " << r.eta << " cos " << r.cos_theta;
        EXPECT_EQ(f.r(), f.b());
    }
    // 0.7456 lies just above the critical cosine 0.74536, so light refracts there and reflectance
    // falls well below 1.
    EXPECT_LT(fresnel(1.5f).eval(0.7456f).r(), 0.9f) << "just above the critical angle light refracts";
}

TEST(fresnel_dielectric, brewster_angle_reflects_only_s_polarisation)
{
    // Entering glass (index ratio 1/1.5) the p-polarised reflectance vanishes at
    // tan θ = 1.5 (56.31°); leaving it, at tan θ = 1/1.5 (33.69°).
    struct row {
        float eta, theta_deg, n1, n2;
    };
    for (const row& r : {row{inv_15, 56.3099f, 1.0f, 1.5f}, row{1.5f, 33.6901f, 1.5f, 1.0f}}) {
        // Snell's law gives the refracted angle; rs is the s-polarised amplitude reflection
        // coefficient.
        const double ti = r.theta_deg * M_PI / 180.0;
        const double tt = std::asin(r.n1 / r.n2 * std::sin(ti));
        const double rs = (r.n1 * std::cos(ti) - r.n2 * std::cos(tt)) / (r.n1 * std::cos(ti) + r.n2 * std::cos(tt));
        // The unpolarised reflectance is (rs² + rp²)/2, and rp = 0 at Brewster's angle, which
        // leaves 0.5·rs².
        EXPECT_NEAR(fresnel(r.eta).eval(float(std::cos(ti))).r(), 0.5 * rs * rs, 2e-6);
        // Away from the Brewster angle the p part adds reflectance.
        const double ti2 = ti - 0.2;
        const double tt2 = std::asin(r.n1 / r.n2 * std::sin(ti2));
        const double rs2 = (r.n1 * std::cos(ti2) - r.n2 * std::cos(tt2)) / (r.n1 * std::cos(ti2) + r.n2 * std::cos(tt2));
        EXPECT_GT(fresnel(r.eta).eval(float(std::cos(ti2))).r(), 0.5 * rs2 * rs2 + 1e-3);
    }
}

TEST(fresnel_dielectric, channels_are_independent)
{
    // At cos θ = 0.5: red (1.5) is below the critical cosine 0.745 and reflects totally, green
    // (1/1.5) reflects partly, and blue (ratio 1) has no interface.
    const fresnel_t f{rgb_spec(1.5f, inv_15, 1.0f, 1.0f), 1.0f};
    const rgb_spec v = f.eval(0.5f);
    EXPECT_FLOAT_EQ(v.r(), 1.0f);
    EXPECT_GT(v.g(), 0.04f);
    EXPECT_LT(v.g(), 1.0f);
    EXPECT_FLOAT_EQ(v.b(), 0.0f);
}

// ---- distributions ---------------------------------------------------------------------------

namespace {

// ∫ f over the upper hemisphere, as ∫dφ ∫ f(θ, φ) sin θ dθ with the θ range split near the
// peak at the normal.
double hemisphere_integral(const std::function<double(const float4&)>& f, double peak_width)
{
    using boost::math::quadrature::gauss_kronrod;
    // The inner integral over θ for a fixed φ is split at min(π/2, 4·peak_width), so the adaptive
    // rule resolves a narrow peak near the normal apart from the flat tail.
    auto over_theta = [&](double phi) {
        auto g = [&](double theta) { return f(polar(float(std::cos(theta)), float(phi))) * std::sin(theta); };
        const double split = std::min(M_PI / 2, 4.0 * peak_width);
        return gauss_kronrod<double, 31>::integrate(g, 0.0, split, 10, 1e-7) +
               gauss_kronrod<double, 31>::integrate(g, split, M_PI / 2, 10, 1e-7);
    };
    // The outer integral runs over φ from 0 to 2π.
    return gauss_kronrod<double, 15>::integrate(over_theta, 0.0, 2 * M_PI, 4, 1e-7);
}

} // namespace

TEST(microfacet_distributions, projected_area_is_one)
{
    struct row {
        std::string name;
        std::function<float(const float4&)> D;
        double width;
    };
    std::vector<row> rows;
    for (auto a : {std::pair{0.5f, 0.5f}, std::pair{0.3f, 0.05f}, std::pair{1.0f, 1.0f}, std::pair{0.02f, 0.02f}}) {
        gtr2_aniso_distribution<rgb_spec> d{a.first, a.second};
        rows.push_back({"ggx_aniso " + std::to_string(a.first) + "," + std::to_string(a.second),
                        [d](const float4& h) { return d.D(h); }, std::max(a.first, a.second)});
    }
    for (float a : {0.02f, 0.1f, 0.5f, 1.0f}) {
        gtr2_distribution<rgb_spec> d{a};
        rows.push_back({"ggx " + std::to_string(a), [d](const float4& h) { return d.D(h); }, a});
    }
    for (float a : {0.001f, 0.05f, 0.1f, 0.5f, 1.0f}) {
        gtr1_distribution<rgb_spec> d{a};
        // The width is floored at 0.01, so alpha 0.001 does not put the split almost at zero.
        rows.push_back({"gtr1 " + std::to_string(a), [d](const float4& h) { return d.D(h); }, std::max(a, 0.01f)});
    }
    for (const row& r : rows) {
        // Weighting D by h.z integrates the distribution's projected area, which must be 1.
        const double area = hemisphere_integral([&](const float4& h) { return double(r.D(h)) * h.z(); }, r.width);
        EXPECT_NEAR(area, 1.0, 1e-3) << r.name;
    }
}

TEST(microfacet_distributions, ggx_masking_passes_the_weak_white_furnace)
{
    // ∫ G1(wo)·D(h)·max(0, wo·h) dω_h / wo.z = 1: the visible microfacet area equals the
    // projected macro-surface.
    for (auto a : {std::pair{0.1f, 0.1f}, std::pair{0.5f, 0.2f}, std::pair{0.8f, 0.8f}, std::pair{0.2f, 0.6f}})
        for (float theta_deg : {0.0f, 45.0f, 75.0f}) {
            const gtr2_aniso_distribution<rgb_spec> d{a.first, a.second};
            // wo lies at the given polar angle, azimuth 0.6.
            const float4 wo = polar(std::cos(theta_deg * float(M_PI) / 180.0f), 0.6f);
            const double visible = hemisphere_integral(
                [&](const float4& h) { return double(d.G1(wo)) * d.D(h) * std::max(0.0f, simd::dot3(wo, h)); },
                std::max(a.first, a.second));
            EXPECT_NEAR(visible / wo.z(), 1.0, 1e-3) << a.first << "," << a.second << " at " << theta_deg;
        }
}

TEST(microfacet_distributions, sampled_half_vectors_and_roughness)
{
    const gtr2_aniso_distribution<rgb_spec> g{0.4f, 0.1f};
    // Uniform numbers (0, 0) give the half vector along the normal.
    const float4 h0 = g.sample_half_vector(0.0f, 0.0f);
    EXPECT_NEAR(h0.z(), 1.0f, 1e-6f);
    // The expected roughness is (αx·αy)^¼: 0.4·0.1 = 0.04 gives about 0.447.
    EXPECT_NEAR(g.roughness(), std::pow(0.04f, 0.25f), 1e-6f);
    // alpha_x > alpha_y spreads the half vectors further along s than along t.
    point_source u(3);
    double sx = 0, sy = 0;
    for (int i = 0; i < 20000; ++i) {
        const math::vec2f p = u();
        const float4 h = g.sample_half_vector(p.x, p.y);
        sx += h.x() * h.x();
        sy += h.y() * h.y();
    }
    // Summing squared x and y components of 20000 half vectors compares the spread along s with
    // the spread along t; αx is 4·αy here.
    EXPECT_GT(sx, 4 * sy);

    const gtr1_distribution<rgb_spec> c{1.0f};
    // At alpha 1 the GTR1 density at the normal is 1/π = 0.31830987.
    EXPECT_FLOAT_EQ(c.D(local_dir(0, 0, 1)), 0.31830987f);
    EXPECT_NEAR(c.sample_half_vector(0.0f, 0.36f).z(), 0.8f, 1e-6f) << "cos²θ = 1 − u1 at alpha 1";
    // GTR1 reports √α as its roughness: 0.09 gives 0.3.
    EXPECT_NEAR(gtr1_distribution<rgb_spec>{0.09f}.roughness(), 0.3f, 1e-6f);
}

// ---- reciprocity -----------------------------------------------------------------------------

TEST(bsdf_lobes, reflection_lobes_are_reciprocal)
{
    std::vector<lobe_case> cases = smooth_density_lobes();
    cases.push_back(make_case("disney_diffuse_smooth", diffuse(0.0f)));
    cases.push_back(make_case("ggx_metal_like", lobe_G{rgb_spec(1.0f), fresnel_t{rgb_spec(0.1f, 0.3f, 0.6f, 0.6f), 1.0f}, {0.2f, 0.5f}}));
    point_source u(5);
    for (const lobe_case& c : cases) {
        // Only reflection lobes are symmetric in wo and wi; transmission is covered by the next
        // test.
        if (!c.reflection)
            continue;
        int checked = 0;
        for (int i = 0; i < 300; ++i) {
            // Cosines start at 0.02 to keep away from grazing pairs; the azimuth spans a full
            // turn.
            const float4 wo = polar(0.02f + 0.98f * u.next(), 6.2831855f * u.next());
            const float4 wi = polar(0.02f + 0.98f * u.next(), 6.2831855f * u.next());
            rgb_spec a, b;
            float pa, pb;
            const bool va = c.eval(wo, wi, a, pa), vb = c.eval(wi, wo, b, pb);
            ASSERT_EQ(va, vb) << c.name;
            if (!va)
                continue;
            // f(wo, wi) = value / |wi.z|
            for (int k = 0; k < 3; ++k)
                ASSERT_LT(rel_diff(a.v[k] / wi.z(), b.v[k] / wo.z()), 2e-4f) << c.name << " channel " << k;
            // The adjoint value of a symmetric BSDF carries the cosine of wo instead.
            rgb_spec adj;
            float padj;
            ASSERT_TRUE(c.eval_adjoint(wo, wi, adj, padj));
            // Dividing a by wi.z recovers f, so the adjoint must equal f·wo.z.
            EXPECT_LT(rel_diff(adj.r(), a.r() * wo.z() / wi.z()), 2e-4f) << c.name;
            ++checked;
        }
        // At least 100 of the 300 random pairs must have been valid for the check to count.
        EXPECT_GT(checked, 100) << c.name;
    }
}

TEST(bsdf_lobes, rough_transmission_obeys_generalized_reciprocity)
{
    // f(wo, wi) / n_o² = f(wi, wo) / n_i²: seen from wi's side the index ratio is 1/η, and
    // radiance transport carries η² where importance transport does not.
    point_source u(9);
    for (float eta : {inv_15, 1.5f, 1.0f / 1.33f}) {
        // backward is the same interface seen from the other side, with ratio 1/η.
        const lobe_M forward = rough_glass(eta, 0.4f), backward = rough_glass(1.0f / eta, 0.4f);
        int checked = 0;
        for (int i = 0; i < 1500; ++i) {
            const float4 wo = polar(0.05f + 0.95f * u.next(), 6.2831855f * u.next());
            // wi always lies below the surface, so each pair is a transmission event.
            const float4 wi = polar(-(0.05f + 0.95f * u.next()), 6.2831855f * u.next());
            rgb_spec f_o, f_i, adj;
            float p_o, p_i, p_adj;
            const bool v_o = forward.eval(wo, wi, f_o, p_o);
            const bool v_i = backward.eval(wi, wo, f_i, p_i);
            ASSERT_EQ(v_o, v_i) << "the microfacet side conditions hold for both orders or for neither";
            ASSERT_EQ(forward.eval_adjoint(wo, wi, adj, p_adj), v_o);
            if (!v_o)
                continue;
            for (int k = 0; k < 3; ++k) {
                ASSERT_LT(rel_diff(f_o.v[k] / std::abs(wi.z()), eta * eta * f_i.v[k] / std::abs(wo.z())), 5e-4f) << eta;
                // Importance transport evaluates the adjoint f*(wo, wi) = f(wi, wo).
                ASSERT_LT(rel_diff(adj.v[k], f_i.v[k]), 5e-4f) << eta;
            }
            // EXPECT_FLOAT_EQ: the adjoint and the radiance evaluation must report the same
            // density of drawing wi from wo.
            EXPECT_FLOAT_EQ(p_adj, p_o) << "both report the density of drawing wi from wo";
            ++checked;
        }
        EXPECT_GT(checked, 100) << eta;
    }
}

TEST(bsdf_lobes, rough_transmission_rejects_pairs_against_the_microfacet)
{
    // From inside glass (η = 1.5) a pair whose generalised half vector would put wi behind
    // the microfacet it refracts through is no transmission event.
    const lobe_M glass = rough_glass(1.5f, 0.5f);
    rgb_spec v;
    float p;
    const float4 wo = polar(0.9f, 0.0f);
    // Opposite azimuths at equal |cos θ| = 0.9 give a head-on refraction through an untilted
    // microfacet, which is valid.
    EXPECT_TRUE(glass.eval(wo, polar(-0.9f, float(M_PI)), v, p));
    // Nearly grazing wi on the far side, leaning back towards wo: h·wi has the wrong sign.
    EXPECT_FALSE(glass.eval(wo, polar(-0.05f, 0.0f), v, p));
    EXPECT_FALSE(glass.eval_adjoint(wo, polar(-0.05f, 0.0f), v, p));
}

// ---- sampling against evaluation -----------------------------------------------------------

TEST(bsdf_lobes, sample_weight_and_pdf_match_evaluation)
{
    point_source u(21);
    for (const lobe_case& c : smooth_density_lobes()) {
        int checked = 0;
        for (int i = 0; i < 2000; ++i) {
            const float cz = 0.1f + 0.9f * u.next();
            // Every third wo is put below the surface for transmission lobes, so they are sampled
            // from both sides.
            const float4 wo = polar(i % 3 == 0 && !c.reflection ? -cz : cz, 6.2831855f * u.next());
            const float u0 = u.next(), u1 = u.next();
            // Both variants draw from the same two numbers, and each is checked against its own
            // evaluation.
            for (sample_variant var : {sample_variant::radiance, sample_variant::adjoint}) {
                lobe_candidate s;
                c.sample(var, wo, u0, u1, s);
                if (!s.valid)
                    continue;
                rgb_spec value;
                float pdf;
                const bool ok = var == sample_variant::radiance ? c.eval(wo, s.wi, value, pdf) : c.eval_adjoint(wo, s.wi, value, pdf);
                ASSERT_TRUE(ok) << c.name << ": a valid sample is a valid pair";
                ASSERT_LT(rel_diff(s.pdf, pdf), 2e-3f) << c.name;
                for (int k = 0; k < 3; ++k)
                    ASSERT_LT(rel_diff(s.weight.v[k] * pdf, value.v[k]), 2e-3f) << c.name << " variant " << int(var);
                ++checked;
            }
        }
        // At least 1000 of the 4000 attempts must produce a valid sample.
        EXPECT_GT(checked, 1000) << c.name;
    }
}

TEST(bsdf_lobes, sampled_directions_follow_the_evaluated_density)
{
    point_source u(33);
    for (const lobe_case& c : smooth_density_lobes())
        for (float cz : {0.95f, 0.5f, -0.7f}) {
            // Reflection lobes are not sampled with wo below the surface.
            if (c.reflection && cz < 0)
                continue;
            const float4 wo = polar(cz, 0.4f);
            // chi_square receives a sampler that reports validity and a density to compare
            // against, over 200000 draws.
            const auto r = chi_square(
                [&](float4& w) {
                    lobe_candidate s;
                    c.sample(sample_variant::radiance, wo, u.next(), u.next(), s);
                    w = s.wi;
                    return s.valid;
                },
                [&](const float4& wi) {
                    rgb_spec v;
                    float p;
                    // The density counts only the side the lobe sends light to, so a draw landing
                    // on the other side shows up as a mismatch.
                    const bool same_side = wo.z() * wi.z() > 0.0f;
                    return same_side == c.reflection && c.eval(wo, wi, v, p) ? double(p) : 0.0;
                },
                200000);
            // A p-value below 1e-3 fails the lobe at that wo.
            EXPECT_GT(r.p_value, 1e-3) << c.name << " wo.z " << cz << " chi² " << r.statistic << " dof " << r.dof;
        }
}

TEST(bsdf_lobes, density_integrates_to_the_share_of_valid_samples)
{
    // ∫ pdf dω over the sphere is 1 for the diffuse lobes and the probability that a draw
    // is valid for the microfacet lobes (draws leaving on the wrong side are dropped).
    using boost::math::quadrature::gauss_kronrod;
    point_source u(45);
    for (const lobe_case& c : smooth_density_lobes())
        for (float cz : {0.9f, 0.4f}) {
            const float4 wo = polar(cz, 1.1f);
            // Integrates the evaluated pdf over z = cos θ for a fixed φ; dω = dz dφ, so no sin θ
            // factor is needed.
            auto over_z = [&](double phi, double z0, double z1) {
                auto g = [&](double z) {
                    rgb_spec v;
                    float p;
                    return c.eval(wo, polar(float(z), float(phi)), v, p) ? double(p) : 0.0;
                };
                return gauss_kronrod<double, 31>::integrate(g, z0, z1, 8, 1e-5);
            };
            auto over_phi = [&](double z0, double z1) {
                return gauss_kronrod<double, 15>::integrate([&](double phi) { return over_z(phi, z0, z1); }, 0.0,
                                                            2 * M_PI, 5, 1e-5);
            };
            // Reflection lobes split their upper hemisphere at z = 0.999 to isolate a narrow peak
            // at the normal; transmission lobes integrate the lower hemisphere.
            const double total = c.reflection ? over_phi(0.0, 0.999) + over_phi(0.999, 1.0) : over_phi(-1.0, 0.0);
            int valid = 0;
            // The share of valid draws out of 400000 estimates the probability that a draw is
            // valid.
            const int n = 400000;
            for (int i = 0; i < n; ++i) {
                lobe_candidate s;
                c.sample(sample_variant::radiance, wo, u.next(), u.next(), s);
                valid += s.valid;
            }
            EXPECT_NEAR(total, double(valid) / n, 4e-3) << c.name << " wo.z " << cz;
            // The diffuse lobes never drop a draw, so their density must integrate to 1.
            if (c.name == "lambertian" || c.name == "disney_diffuse") {
                EXPECT_NEAR(total, 1.0, 1e-4) << c.name;
            }
        }
}

// ---- worked values ---------------------------------------------------------------------------

TEST(bsdf_lobes, diffuse_retro_reflection_factor)
{
    struct row {
        float roughness;
        float4 wo, wi;
        float expected_factor;  // R(wi)·R(wo)
    };
    const float4 up = local_dir(0, 0, 1);
    const float4 flat = local_dir(1, 0, 0);
    const row rows[] = {
        {0.25f, polar(0.3f, 0.0f), polar(0.3f, 0.0f), 1.0f},  // cos_d = 1: k = 0
        {0.0f, up, flat, 0.5f},                               // k = −0.5, R(flat) = 0.5
        {1.0f, flat, flat, 2.5f * 2.5f},                      // cos_d = 1: k = 1.5
    };
    for (const row& r : rows)
        EXPECT_NEAR((lobe_D{rgb_spec(1.0f), r.roughness}.retro_reflection(r.wo, r.wi)), r.expected_factor, 1e-5f);
}

TEST(bsdf_lobes, diffuse_sampling_values)
{
    // Roughness 0.8, red tint 0.5.
    const lobe_D d{rgb_spec(0.5f, 0.25f, 1.0f, 0.0f), 0.8f};
    lobe_candidate c;
    d.sample(sample_variant::radiance, polar(0.7f, 0.0f), 0.0f, 0.25f, c);
    // u1 = 0.25 gives wi.z = √0.25 = 0.5, and the cosine-weighted pdf is 0.5/π = 0.15915494.
    EXPECT_NEAR(c.wi.z(), 0.5f, 1e-6f);
    EXPECT_NEAR(c.pdf, 0.15915494f, 1e-7f);
    EXPECT_EQ(c.flags, 0x09);
    EXPECT_EQ(c.roughness, 1.0f);
    // A wo below the surface gives a wi below it too.
    d.sample(sample_variant::radiance, polar(-0.7f, 0.0f), 0.0f, 0.25f, c);
    EXPECT_NEAR(c.wi.z(), -0.5f, 1e-6f);
    d.sample(sample_variant::radiance, local_dir(1, 0, 0), 0.3f, 0.6f, c);
    EXPECT_GT(c.wi.z(), 0.0f) << "wo.z = 0 counts as the upper side";

    // With reverse outputs the lobe weighs as plain Lambertian.
    const float4 wo = polar(0.6f, 1.0f);
    // u1 = 0.36 gives wi.z = 0.6, equal to wo.z.
    d.sample(sample_variant::with_reverse, wo, 0.2f, 0.36f, c);
    EXPECT_NEAR(c.weight.r(), 0.5f, 1e-6f);
    // The reverse pdf is wo.z/π = 0.6·0.3183.
    EXPECT_NEAR(c.reverse_weight.r(), 0.5f * 0.6f / 0.6f, 1e-5f);
    EXPECT_NEAR(c.reverse_pdf, 0.6f * 0.31830987f, 1e-6f);
    d.sample(sample_variant::adjoint_with_reverse, wo, 0.2f, 0.25f, c);
    // Here u1 = 0.25 gives wi.z = 0.5, so the adjoint weight becomes 0.5·wo.z/wi.z = 0.5·0.6/0.5.
    EXPECT_NEAR(c.weight.r(), 0.5f * 0.6f / 0.5f, 1e-5f);
    EXPECT_NEAR(c.reverse_weight.r(), 0.5f, 1e-6f);
}

TEST(bsdf_lobes, glossy_mirror_point_and_side)
{
    const lobe_G g = glossy(0.3f, 0.3f);
    const float4 wo = polar(0.8f, 0.5f);
    lobe_candidate c;
    // Uniform numbers (0, 0) give the half vector along the normal, so wi is wo mirrored about it.
    g.sample(sample_variant::radiance, wo, 0.0f, 0.0f, c);
    EXPECT_TRUE(c.valid);
    EXPECT_NEAR(c.wi.x(), -wo.x(), 1e-6f);
    EXPECT_NEAR(c.wi.y(), -wo.y(), 1e-6f);
    EXPECT_NEAR(c.wi.z(), wo.z(), 1e-6f);
    EXPECT_EQ(c.flags, 0x11);
    // A half vector tilted far enough sends the mirrored direction below the surface.
    g.sample(sample_variant::radiance, polar(0.2f, 0.0f), 0.5f, 0.95f, c);
    EXPECT_FALSE(c.valid);

    rgb_spec v;
    float p;
    EXPECT_FALSE(g.eval(wo, -wo, v, p)) << "wi = −wo has no half vector";
    EXPECT_FALSE(g.eval(wo, polar(-0.5f, 0.0f), v, p)) << "opposite sides of the shading plane";
    EXPECT_FALSE((glossy(0.3f, 0.3f, 1.0f).eval(wo, polar(0.8f, 3.0f), v, p) && v.r() > 0.0f)) << "index 1 reflects nothing";
}

TEST(bsdf_lobes, rough_transmission_head_on)
{
    const float alpha = 0.3f;
    const lobe_M m{rgb_spec(1.0f), fresnel(1.5f), {alpha}};
    lobe_candidate c;
    m.sample(sample_variant::radiance, local_dir(0, 0, 1), 0.0f, 0.0f, c);
    ASSERT_TRUE(c.valid);
    EXPECT_NEAR(c.wi.z(), -1.0f, 1e-6f);
    // The expected pdf at the head-on draw is 4/(π·0.3²) ≈ 14.15.
    EXPECT_NEAR(c.pdf, 4.0f / (3.1415927f * alpha * alpha), 1e-3f);
    // F = 0.04; radiance transport scales the transmitted light by η².
    EXPECT_NEAR(c.weight.r(), 1.5f * 1.5f * 0.96f, 1e-4f);
    m.sample(sample_variant::adjoint, local_dir(0, 0, 1), 0.0f, 0.0f, c);
    EXPECT_NEAR(c.weight.r(), 0.96f, 1e-4f);
}

TEST(bsdf_lobes, delta_lobes)
{
    lobe_candidate c;
    const float4 wo = polar(0.6f, 0.3f);

    // At an index-matched interface the lobe passes light straight through (wi = −wo) with weight
    // equal to its tint, for all four variants.
    const lobe_T matched{rgb_spec(0.7f), fresnel(1.0f)};
    for (sample_variant v : {sample_variant::with_reverse, sample_variant::radiance, sample_variant::adjoint_with_reverse, sample_variant::adjoint}) {
        matched.sample(v, wo, 0.3f, 0.3f, c);
        EXPECT_TRUE(c.valid);
        EXPECT_NEAR(simd::dot3(c.wi, wo), -1.0f, 1e-6f);
        EXPECT_NEAR(c.weight.r(), 0.7f, 1e-6f);
    }
    point_source draw(1);
    // With index 1.5 the critical cosine is 0.745, above |wo.z| = 0.6, so the draw is invalid and
    // the lobe's selection weight is 0.
    const lobe_T glass_inside{rgb_spec(1.0f), fresnel(1.5f)};
    glass_inside.sample(sample_variant::radiance, wo, 0.3f, 0.3f, c);
    EXPECT_FALSE(c.valid) << "|wo.z| = 0.6 is below the critical cosine";
    EXPECT_EQ(glass_inside.selection_weight(wo, draw), 0.0f);
    const lobe_T glass_outside{rgb_spec(1.0f), fresnel(inv_15)};
    glass_outside.sample(sample_variant::radiance, local_dir(0, 0, 1), 0.0f, 0.0f, c);
    // Here η = 1/1.5, so radiance transport gives (1/1.5)²·0.96 ≈ 0.427, while the adjoint keeps
    // 0.96.
    EXPECT_NEAR(c.weight.r(), inv_15 * inv_15 * 0.96f, 1e-5f);
    glass_outside.sample(sample_variant::adjoint, local_dir(0, 0, 1), 0.0f, 0.0f, c);
    EXPECT_NEAR(c.weight.r(), 0.96f, 1e-5f);

    const lobe_S mirror{rgb_spec(0.5f), fresnel(inv_15)};
    for (sample_variant v : {sample_variant::radiance, sample_variant::adjoint}) {
        mirror.sample(v, local_dir(0, 0, 1), 0.0f, 0.0f, c);
        // Weight F(normal)·tint = 0.04·0.5 = 0.02 in both variants.
        EXPECT_NEAR(c.weight.r(), 0.04f * 0.5f, 1e-6f);
    }
    // The mirror keeps z and negates the tangential components.
    mirror.sample(sample_variant::radiance, wo, 0.0f, 0.0f, c);
    EXPECT_FLOAT_EQ(c.wi.x(), -wo.x());
    EXPECT_FLOAT_EQ(c.wi.z(), wo.z());

    const lobe_P straight{rgb_spec(0.3f, 0.6f, 0.9f, 0.0f)};
    rgb_spec v;
    float p;
    // The pass-through lobe accepts exactly wi = −wo and returns its tint as the value.
    EXPECT_TRUE(straight.eval(wo, -wo, v, p));
    EXPECT_FLOAT_EQ(v.g(), 0.6f);
    // wo·wi = −0.9999 is not opposite within the tolerance of 2^-16.
    const float4 near = polar(-0.9999f, 0.0f);
    EXPECT_FALSE(straight.eval(local_dir(0, 0, 1), near, v, p));
}
