#pragma once

// Operation bodies of bsdf_impl, included only by the files that instantiate the types.

#include "base/i_sampler.h"
#include "bsdf/bsdf_impl.h"
#include "bsdf/null_reflection.h"

#include <cmath>
#include <type_traits>

namespace VORTA_NS {

namespace bsdf_detail {

// The caller's sampler as the lobes draw from it.
struct sampler_draw {
    i_sampler_t* const* sampler;
    math::vec2f operator()() const { return (*sampler)->get_2d(); }
};

inline bool passes_guard(float cos_g) noexcept { return std::abs(cos_g) >= bsdf_constants::shading_epsilon; }

// The lobes that can reach wi's side: a reflection pair drops the transmission lobes,
// any other pair (the geometric tangent plane included) the reflection lobes.
inline int side_mask(int lobe_mask, bool same_side) noexcept
{
    return same_side ? lobe_mask & ~lobe::transmission : lobe_mask & ~lobe::reflection;
}

// A single lobe's side rule: reflection lobes need a reflection pair, transmission lobes
// a transmission pair (strictly).
template <class Lobe>
bool matches_side(float ratio_sign) noexcept
{
    return (Lobe::flags & lobe::reflection) ? ratio_sign > 0.0f : ratio_sign < 0.0f;
}

inline void write_eval(const bsdf_eval_query_t& q, bool valid, const rgb_spec& value, float pdf) noexcept
{
    *q.value = value;
    *q.pdf = pdf;
    *q.valid = valid && is_finite(value) && std::isfinite(pdf);
}

inline void begin_sample(const bsdf_sample_query_t& q, const bsdf& b, bool with_reverse) noexcept
{
    *q.valid = true;
    *q.weight = rgb_spec(0.0f);
    q.sample->pdf = 0.0f;
    *q.frame = b.frame();
    if (with_reverse) {
        *q.reverse_weight = rgb_spec(0.0f);
        *q.reverse_pdf = 0.0f;
    }
}

// The side test that ends every sampling slot: the chosen lobe's flags must lie in the
// mask, a reflection lobe's direction must leave on wo's side of the geometric surface
// and a transmission lobe's on the other side.
inline bool passes_side_test(int flags, int lobe_mask, bool same_side) noexcept
{
    int keep = flags & lobe_mask;
    keep &= same_side ? ~lobe::transmission : ~lobe::reflection;
    return keep == flags;
}

// Writes the chosen sample (local direction `wi_local`) and runs the transport's guard,
// side test and geometric scaling. `p` and `q` are the forward and reverse selection
// probabilities the candidate's outputs are divided by (1 for a single lobe, or already
// applied when 1 is passed).
//   radiance:              guard |wo·ng|, same side (wi·ng)(wo·ng) > 0
//   with_reverse:          guard |wi·ng|, same side (wo·ng)/(wi·ng) > 0, reverse weight · |wo·ng / wi·ng|
//   adjoint (both forms):  guard |wo·ng|, same side ρ = (wi·ng)/(wo·ng) > 0, weight · |ρ|
inline void finish_sample(sample_variant variant, const bsdf_sample_query_t& q, const bsdf& b, const fold_sample_t& r)
{
    const float go = simd::dot3(*q.wo, b.ng);
    const float4 wi = b.world(r.wi);
    const float gi = simd::dot3(wi, b.ng);
    bool valid = *q.valid && r.valid;
    bool same_side;
    rgb_spec weight = r.weight;
    switch (variant) {
    case sample_variant::with_reverse:
        valid = valid && passes_guard(gi);
        same_side = go / gi > 0.0f;
        *q.reverse_weight = r.reverse_weight * std::abs(go / gi);
        *q.reverse_pdf = r.reverse_pdf;
        break;
    case sample_variant::radiance:
        valid = valid && passes_guard(go);
        same_side = gi * go > 0.0f;
        break;
    default: {
        valid = valid && passes_guard(go);
        const float rho = gi / go;
        same_side = rho > 0.0f;
        weight = weight * std::abs(rho);
        if (variant == sample_variant::adjoint_with_reverse) {
            *q.reverse_weight = r.reverse_weight;
            *q.reverse_pdf = r.reverse_pdf;
        }
        break;
    }
    }
    valid = valid && passes_side_test(r.flags, *q.lobe_mask, same_side);
    q.sample->wi = wi;
    q.sample->pdf = r.pdf;
    *q.weight = weight;
    *q.sampled_lobe = r.flags;
    *q.roughness = r.roughness;
    *q.valid = valid && is_finite(weight) && std::isfinite(r.pdf) && r.pdf > 0.0f;
}

// A single lobe's draw as a fold result: selection probability 1, no mixture. A draw
// with a non-finite weight (a diffuse direction in the shading plane in importance
// transport) is invalid.
template <class Lobe>
fold_sample_t sample_single(sample_variant variant, const Lobe& l, const float4& wo, const math::vec2f& u)
{
    lobe_candidate c;
    l.sample(variant, wo, u.x, u.y, c);
    fold_sample_t r;
    r.wi = c.wi;
    r.weight = c.weight;
    r.pdf = c.pdf;
    r.reverse_weight = c.reverse_weight;
    r.reverse_pdf = c.reverse_pdf;
    r.roughness = c.roughness;
    r.flags = c.flags;
    r.valid = c.valid && is_finite(c.weight) && std::isfinite(c.pdf);
    return r;
}

// The null lobe never scatters: every sample is invalid, with zero weight and pdf, the
// lobe flags 0x09 and a zero direction; the roughness output is left alone.
template <class S>
void sample_null(const bsdf_sample_query_t& q, const bsdf& b, bool with_reverse) noexcept
{
    begin_sample(q, b, with_reverse);
    *q.valid = false;
    *q.sampled_lobe = null_reflection<S>::flags;
    q.sample->wi = float4(0.0f);
}

} // namespace bsdf_detail

// ---- single-lobe types ---------------------------------------------------------------------

template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::eval(const bsdf_eval_query_t& q) const
{
    const float go = simd::dot3(*q.wo, this->ng), gi = simd::dot3(*q.wi, this->ng);
    bool valid = bsdf_detail::passes_guard(go) && bsdf_detail::matches_side<Lobe>(gi * go) &&
                 takes_part(*q.lobe_mask, Lobe::flags);
    rgb_spec value(0.0f);
    float pdf = 0.0f;
    valid = this->lobe.eval(this->local(*q.wo), this->local(*q.wi), value, pdf) && valid;
    bsdf_detail::write_eval(q, valid, value, pdf);
}

template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::eval_adjoint(const bsdf_eval_query_t& q) const
{
    const float go = simd::dot3(*q.wo, this->ng), gi = simd::dot3(*q.wi, this->ng);
    const float r = gi / go;
    bool valid = bsdf_detail::passes_guard(go) && bsdf_detail::matches_side<Lobe>(r) &&
                 takes_part(*q.lobe_mask, Lobe::flags);
    rgb_spec value(0.0f);
    float pdf = 0.0f;
    valid = this->lobe.eval_adjoint(this->local(*q.wo), this->local(*q.wi), value, pdf) && valid;
    bsdf_detail::write_eval(q, valid, valid ? value * std::abs(r) : rgb_spec(0.0f), pdf);
}

template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::sample_with_reverse(const bsdf_sample_query_t& q) const
{
    if constexpr (std::is_same_v<Lobe, null_reflection<S>>) {
        bsdf_detail::sample_null<S>(q, *this, true);
    } else {
        bsdf_detail::begin_sample(q, *this, true);
        const auto r = bsdf_detail::sample_single(sample_variant::with_reverse, this->lobe, this->local(*q.wo), *q.u);
        bsdf_detail::finish_sample(sample_variant::with_reverse, q, *this, r);
    }
}

template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::sample(const bsdf_sample_query_t& q) const
{
    if constexpr (std::is_same_v<Lobe, null_reflection<S>>) {
        bsdf_detail::sample_null<S>(q, *this, false);
    } else {
        bsdf_detail::begin_sample(q, *this, false);
        const auto r = bsdf_detail::sample_single(sample_variant::radiance, this->lobe, this->local(*q.wo), *q.u);
        bsdf_detail::finish_sample(sample_variant::radiance, q, *this, r);
    }
}

template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::sample_adjoint_with_reverse(const bsdf_sample_query_t& q) const
{
    if constexpr (std::is_same_v<Lobe, null_reflection<S>>) {
        bsdf_detail::sample_null<S>(q, *this, true);
    } else {
        bsdf_detail::begin_sample(q, *this, true);
        const auto r = bsdf_detail::sample_single(sample_variant::adjoint_with_reverse, this->lobe, this->local(*q.wo),
                                                  *q.u);
        bsdf_detail::finish_sample(sample_variant::adjoint_with_reverse, q, *this, r);
    }
}

template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::sample_adjoint(const bsdf_sample_query_t& q) const
{
    if constexpr (std::is_same_v<Lobe, null_reflection<S>>) {
        bsdf_detail::sample_null<S>(q, *this, false);
    } else {
        bsdf_detail::begin_sample(q, *this, false);
        const auto r = bsdf_detail::sample_single(sample_variant::adjoint, this->lobe, this->local(*q.wo), *q.u);
        bsdf_detail::finish_sample(sample_variant::adjoint, q, *this, r);
    }
}

// Single-lobe types ignore the mask in albedo and roughness; a lobe without an albedo
// answer (the delta lobes) reports the albedo invalid.
template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::albedo(const bsdf_albedo_query_t& q) const
{
    bsdf_detail::sampler_draw draw{q.sampler};
    rgb_spec a(0.0f);
    const bool present = this->lobe.albedo(this->local(*q.wo), draw, a);
    *q.albedo = present ? a : rgb_spec(0.0f);
    *q.valid = present;
}

template <class S, class Lobe>
void bsdf_impl<single_bsdf<S, Lobe>>::roughness(const bsdf_roughness_query_t& q) const
{
    *q.roughness = this->lobe.roughness_answer();
    *q.valid = true;
}

template <class S, class Lobe>
int bsdf_impl<single_bsdf<S, Lobe>>::count_lobes(int lobe_mask) const
{
    return takes_part(lobe_mask, Lobe::flags) ? 1 : 0;
}

// ---- composite types ---------------------------------------------------------------------

template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::eval(const bsdf_eval_query_t& q) const
{
    using folds = lobe_folds<S, L...>;
    const float go = simd::dot3(*q.wo, this->ng), gi = simd::dot3(*q.wi, this->ng);
    bool valid = bsdf_detail::passes_guard(go);
    const int mask = bsdf_detail::side_mask(*q.lobe_mask, gi * go > 0.0f);
    const float4 wo = this->local(*q.wo), wi = this->local(*q.wi);

    bsdf_detail::sampler_draw draw{q.sampler};
    typename folds::weights_t w;
    // The selection weights span the caller's mask, as in sampling, so that the pdf is the
    // density `sample` draws wi with; the side mask only drops the lobes that cannot reach wi.
    const float total = folds::selection_pass(this->lobes, *q.lobe_mask, wo, w, draw);
    // Valid when a lobe that can reach wi's side has weight.
    bool reachable = false;
    folds::for_each([&](auto i) {
        constexpr std::size_t I = decltype(i)::value;
        reachable = reachable || (takes_part(mask, folds::template lobe_at<I>::flags) && w[I] > 0.0f);
    });
    valid = valid && total > 0.0f && reachable;

    rgb_spec value(0.0f);
    float pdf = 0.0f;
    if (total > 0.0f)
        folds::eval_pass(this->lobes, mask, wo, wi, w, refined_rcp(total), value, pdf);
    bsdf_detail::write_eval(q, valid, value, pdf);
}

// The shading-normal correction of importance transport, |wi·ng| / |wo·ng|, is applied
// once to the summed value; the density is the plain sum of the lobes' densities.
template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::eval_adjoint(const bsdf_eval_query_t& q) const
{
    using folds = lobe_folds<S, L...>;
    const float go = simd::dot3(*q.wo, this->ng), gi = simd::dot3(*q.wi, this->ng);
    const bool valid = bsdf_detail::passes_guard(go);
    const float r = gi / go;
    const int mask = bsdf_detail::side_mask(*q.lobe_mask, r > 0.0f);

    rgb_spec value(0.0f);
    float pdf = 0.0f;
    folds::adjoint_pass(this->lobes, mask, this->local(*q.wo), this->local(*q.wi), value, pdf);
    bsdf_detail::write_eval(q, valid, valid ? value * std::abs(r) : rgb_spec(0.0f), pdf);
}

// Every composite slot draws one candidate per lobe in the mask, picks one by its
// selection weight and re-weighs it (sample_lobes); only slot 3 mixes the lobes' values
// at the chosen direction. Slot 2 does not read the sampler.
template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::sample_with_reverse(const bsdf_sample_query_t& q) const
{
    bsdf_detail::begin_sample(q, *this, true);
    bsdf_detail::sampler_draw draw{q.sampler};
    const fold_sample_t r = sample_lobes<S>(sample_variant::with_reverse, this->lobes, *q.lobe_mask, this->local(*q.wo),
                                            *q.u, *q.u_lobe, draw);
    bsdf_detail::finish_sample(sample_variant::with_reverse, q, *this, r);
}

template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::sample(const bsdf_sample_query_t& q) const
{
    bsdf_detail::begin_sample(q, *this, false);
    bsdf_detail::sampler_draw draw{q.sampler};
    const fold_sample_t r = sample_lobes<S>(sample_variant::radiance, this->lobes, *q.lobe_mask, this->local(*q.wo),
                                            *q.u, *q.u_lobe, draw);
    bsdf_detail::finish_sample(sample_variant::radiance, q, *this, r);
}

template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::sample_adjoint_with_reverse(const bsdf_sample_query_t& q) const
{
    bsdf_detail::begin_sample(q, *this, true);
    bsdf_detail::sampler_draw draw{q.sampler};
    const fold_sample_t r = sample_lobes<S>(sample_variant::adjoint_with_reverse, this->lobes, *q.lobe_mask,
                                            this->local(*q.wo), *q.u, *q.u_lobe, draw);
    bsdf_detail::finish_sample(sample_variant::adjoint_with_reverse, q, *this, r);
}

template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::sample_adjoint(const bsdf_sample_query_t& q) const
{
    bsdf_detail::begin_sample(q, *this, false);
    bsdf_detail::sampler_draw draw{q.sampler};
    const fold_sample_t r = sample_lobes<S>(sample_variant::adjoint, this->lobes, *q.lobe_mask, this->local(*q.wo),
                                            *q.u, *q.u_lobe, draw);
    bsdf_detail::finish_sample(sample_variant::adjoint, q, *this, r);
}

template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::albedo(const bsdf_albedo_query_t& q) const
{
    bsdf_detail::sampler_draw draw{q.sampler};
    *q.albedo = lobe_folds<S, L...>::albedo_pass(this->lobes, *q.lobe_mask, this->local(*q.wo), draw);
    *q.valid = true;
}

template <class S, class... L>
void bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::roughness(const bsdf_roughness_query_t& q) const
{
    int n = 0;
    const float sum = lobe_folds<S, L...>::roughness_pass(this->lobes, *q.lobe_mask, n);
    *q.roughness = n > 0 ? sum * refined_rcp(float(n)) : 0.0f;
    *q.valid = true;
}

template <class S, class... L>
int bsdf_impl<composite_bsdf<S, std::tuple<L...>>>::count_lobes(int lobe_mask) const
{
    return lobe_folds<S, L...>::count(lobe_mask);
}

} // namespace VORTA_NS
