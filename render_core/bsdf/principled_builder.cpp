/*
 * Builds the BSDF for one hit of a principled material. place_principled_bsdf cleans the evaluated
 * parameters, turns the frame for anisotropy and derives the lobe weights and tint into the
 * caller's record. choose then decides each slot's lobe, and make_records fills every possible
 * lobe record. The placement walker visits the slots in the order diffuse, base, transmission,
 * coat, appends the chosen record of each to a tuple, and places the finished tuple in the pool as
 * one BSDF.
 */
#include "bsdf/principled_builder.h"

#include "bsdf/bsdf_types.h"
#include "math/constants.h"
#include "math/rotation.h"

#include <cmath>
#include <tuple>

namespace VORTA_NS {

namespace {

// Tolerance on |eta − 1| below which the surface changes no index; base_eta and choose share it,
// so they agree on every hit.
constexpr float no_index_change = 0.001f;

float finite_or(float x, float fallback) noexcept { return std::isfinite(x) ? x : fallback; }
float unit_interval(float x, float fallback) noexcept { return std::clamp(finite_or(x, fallback), 0.0f, 1.0f); }

// A NaN fails the comparison and also becomes 0.001.
float clamp_alpha(float a) noexcept
{
    a = std::min(a, 1.0f);
    return a > 0.001f ? a : 0.001f;
}

float raised(float value, float floor) noexcept { return floor > value ? floor : value; }

rgb_spec splat(float x) noexcept { return rgb_spec(x, x, x, x); }

// The base's Fresnel index: the surface's own index ratio, or, where the surface changes
// no index, the index whose head-on reflectance is F0 from the specular parameters.
rgb_spec base_eta(const principled_eval_t& e) noexcept
{
    if (!(std::abs(e.eta - 1.0f) < no_index_change))
        return e.eta_rgb;
    // F0 for a dielectric is 0.08·specular, tinted towards the luminance-normalised base colour by
    // specular_tint; metallic then gives f0 = basecolor·m² + f0d·(1 − m).
    const rgb_spec f0d = (rgb_spec(1.0f) + (e.tint - 1.0f) * e.specular_tint) * (0.08f * e.specular);
    rgb_spec f0 = (e.basecolor * e.metallic - f0d) * e.metallic + f0d;
    // F0 = 1 would give an index of 0; keep it below 1 (and not below 0).
    f0 = simd::clamp(f0.v, float4(0.0f), float4(0.99999994f));
    const float4 root = simd::sqrt(f0.v);
    // Example: specular 0.5, specular_tint 0 and metallic 0 give F0 0.04, root 0.2 and a ratio of
    // 0.8/1.2 ≈ 0.667 on every channel.
    return (float4(1.0f) - root) / (float4(1.0f) + root);
}

struct lobe_choice {
    bool diffuse, glossy_base, transmission, glossy_transmission, refracting, coat, glossy_coat;
};

lobe_choice choose(const principled_eval_t& e) noexcept
{
    lobe_choice c{};
    // The diffuse slot needs visible weight and also roughness above 0.01.
    c.diffuse = e.diffuse_weight * e.luminance > 1e-5f && e.roughness > 0.01f;
    c.glossy_base = e.roughness >= 0.03f;
    c.transmission = e.transmission_weight >= 0.001f;
    // Either roughness can make the transmission glossy: roughness 0.5 with transmission_roughness
    // 0 gives 1 − 0.5·1 = 0.5.
    c.glossy_transmission = 1.0f - (1.0f - e.roughness) * (1.0f - e.transmission_roughness) >= 0.03f;
    c.refracting = std::abs(e.eta - 1.0f) > no_index_change;
    c.coat = e.clearcoat > 1e-5f;
    c.glossy_coat = e.clearcoat_roughness >= 0.03f;
    return c;
}

struct lobe_records {
    lobe_D diffuse;
    lobe_G glossy_base;
    lobe_S specular_base;
    lobe_M glossy_transmission;
    lobe_T specular_transmission;
    lobe_P straight;
    lobe_C glossy_coat;
    lobe_S specular_coat;
};

// Fills every record, chosen or not. The floor raises only the alphas here, because choose has
// already decided on the unraised roughness.
lobe_records make_records(const principled_eval_t& e, float floor) noexcept
{
    lobe_records r;
    r.diffuse = {e.basecolor * e.diffuse_weight, e.roughness};

    const fresnel_t base_fresnel{base_eta(e), e.eta};
    const float a = raised(e.roughness, floor) * raised(e.roughness, floor);
    // The two alphas stretch in opposite ways around a: roughness 0.5, floor 0 and anisotropy 0.5
    // give a 0.25, aspect ≈ 0.742, alphas ≈ 0.337 and 0.185. Anisotropy in [−1, 1] keeps the
    // root's argument in [0.1, 1.9].
    const float aspect = std::sqrt(1.0f - 0.9f * e.anisotropy);
    r.glossy_base = {splat(e.specular_weight), base_fresnel, {clamp_alpha(a / aspect), clamp_alpha(a * aspect)}};
    r.specular_base = {rgb_spec(1.0f), base_fresnel};

    const rgb_spec transmission_colour = (rgb_spec(1.0f) + (e.basecolor - 1.0f) * e.specular_tint) *
                                         e.transmission_weight;
    const fresnel_t transmission_fresnel{splat(e.eta), e.eta};
    const float x = 1.0f - (1.0f - e.roughness) * (1.0f - e.transmission_roughness);
    const float rt = raised(x, floor);
    r.glossy_transmission = {transmission_colour, transmission_fresnel, {clamp_alpha(rt * rt)}};
    r.specular_transmission = {transmission_colour, transmission_fresnel};
    r.straight = {transmission_colour};

    // The coat's index is 1.5 seen from either side: it reflects totally below cos 0.7454.
    const fresnel_t coat_fresnel{splat(1.5f), 1.5f};
    const float rc = raised(e.clearcoat_roughness, floor);
    // The coat weighs a quarter of clearcoat, and its alpha is a tenth of the squared roughness:
    // clearcoat_roughness 0.5 gives 0.025.
    r.glossy_coat = {splat(0.25f * e.clearcoat), coat_fresnel, {clamp_alpha(0.1f * rc * rc)}};
    r.specular_coat = {splat(0.25f * e.clearcoat), coat_fresnel};
    return r;
}

// One lobe becomes a single-lobe BSDF; two or more become a composite of those lobe types in slot
// order.
template <class... L>
i_bsdf* place_lobes(sys::sample_pool& pool, const float4& ng, const bsdf_frame_t& frame, const std::tuple<L...>& lobes)
{
    if constexpr (sizeof...(L) == 1)
        return place_bsdf<single_type<std::tuple_element_t<0, std::tuple<L...>>>>(pool, ng, frame, std::get<0>(lobes));
    else
        return place_bsdf<composite_type<L...>>(pool, ng, frame, lobes);
}

// The decision tree, slot by slot; every leaf is one BSDF type.
struct placement {
    const lobe_choice& c;
    const lobe_records& r;
    sys::sample_pool& pool;
    const float4& ng;
    const bsdf_frame_t& frame;

    // Each slot method appends at most one record and hands the grown tuple on. Every branch path
    // therefore has its own tuple type and ends in one place_lobes call.
    template <class Tuple>
    i_bsdf* coat(const Tuple& t) const
    {
        if (!c.coat)
            return place_lobes(pool, ng, frame, t);
        if (c.glossy_coat)
            return place_lobes(pool, ng, frame, std::tuple_cat(t, std::tuple(r.glossy_coat)));
        return place_lobes(pool, ng, frame, std::tuple_cat(t, std::tuple(r.specular_coat)));
    }
    template <class Tuple>
    i_bsdf* transmission(const Tuple& t) const
    {
        if (!c.transmission)
            return coat(t);
        if (c.glossy_transmission)
            return coat(std::tuple_cat(t, std::tuple(r.glossy_transmission)));
        if (c.refracting)
            return coat(std::tuple_cat(t, std::tuple(r.specular_transmission)));
        return coat(std::tuple_cat(t, std::tuple(r.straight)));
    }
    template <class Tuple>
    i_bsdf* base(const Tuple& t) const
    {
        if (c.glossy_base)
            return transmission(std::tuple_cat(t, std::tuple(r.glossy_base)));
        return transmission(std::tuple_cat(t, std::tuple(r.specular_base)));
    }
    // The base slot always adds a lobe, so the placed tuple is never empty.
    i_bsdf* operator()() const { return c.diffuse ? base(std::tuple(r.diffuse)) : base(std::tuple<>()); }
};

} // namespace

void sanitize_principled_inputs(principled_eval_t& e) noexcept
{
    const float4 colour = e.basecolor.v;
    // A NaN never equals itself, so NaN and negative channels become 0.
    e.basecolor = simd::select(colour == colour, simd::max(colour, float4(0.0f)), float4(0.0f));
    if (!is_finite(e.basecolor))
        e.basecolor = simd::min(e.basecolor.v, float4(3.40282347e38f));
    e.metallic = unit_interval(e.metallic, 0.0f);
    e.opacity = unit_interval(e.opacity, 1.0f);
    e.transmission_roughness = unit_interval(e.transmission_roughness, 0.0f);
    e.anisotropy = std::clamp(finite_or(e.anisotropy, 0.0f), -1.0f, 1.0f);
    e.anisotropy_rotation = finite_or(e.anisotropy_rotation, 0.0f);
    e.roughness = unit_interval(e.roughness, 0.0f);
    e.specular = std::max(finite_or(e.specular, 0.0f), 0.0f);
    e.specular_tint = unit_interval(e.specular_tint, 0.0f);
    e.clearcoat = unit_interval(e.clearcoat, 0.0f);
    e.clearcoat_roughness = unit_interval(e.clearcoat_roughness, 0.0f);
    // A non-positive or non-finite index counts as no index change.
    if (!std::isfinite(e.eta) || !(e.eta > 0.0f))
        e.eta = 1.0f;
}

void rotate_anisotropy_frame(principled_eval_t& e) noexcept
{
    // The angle is in turns: 0.25 rotates s and t by π/2 about n.
    if (e.anisotropy == 0.0f || e.anisotropy_rotation == 0.0f)
        return;
    const math::matrix3 r = math::rotation_matrix(e.frame.n, math::two_pi * e.anisotropy_rotation);
    e.frame.s = math::apply(r, e.frame.s);
    e.frame.t = math::apply(r, e.frame.t);
}

i_bsdf* place_principled_bsdf(principled_eval_t& e, const float4& ng, float roughness_floor, sys::sample_pool& pool)
{
    sanitize_principled_inputs(e);
    rotate_anisotropy_frame(e);

    e.luminance = 0.212671f * e.basecolor.r() + 0.71516f * e.basecolor.g() + 0.072169f * e.basecolor.b();
    // A black base colour becomes a tiny grey, so the tint division below never divides by 0.
    if (e.luminance < 1e-5f) {
        e.basecolor = splat(1e-5f);
        e.luminance = 1e-5f;
    }
    const float m = e.metallic;
    // Example: opacity 0.3 and metallic 0.2 give tr 0.7, diffuse weight 0.3·0.8 = 0.24 and
    // transmission weight 0.8·0.7 = 0.56.
    const float tr = std::clamp(1.0f - e.opacity, 0.0f, 1.0f);
    e.diffuse_weight = (1.0f - tr) * (1.0f - m);
    e.transmission_weight = (1.0f - m) * tr;
    e.specular_weight = 1.0f;
    // The base colour over its luminance, so the tint has luminance 1.
    e.tint = e.basecolor * refined_rcp(e.luminance);
    e.eta_rgb = splat(e.eta);

    const lobe_choice c = choose(e);
    // A non-finite roughness floor counts as no floor.
    const lobe_records r = make_records(e, std::isfinite(roughness_floor) ? roughness_floor : 0.0f);
    return placement{c, r, pool, ng, e.frame}();
}

} // namespace VORTA_NS
