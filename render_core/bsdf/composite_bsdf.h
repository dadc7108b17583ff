#pragma once

// A BSDF of two to four lobes of the principled material, held in the fixed order
// diffuse, base, transmission, coat (absent ones left out). Every operation is a fold
// over that tuple, expanded per type at compile time: no virtual call and no run-time
// list per lobe. The folds below are the building blocks of the operations:
//   selection_pass  the lobes' selection weights w_i and their total W;
//   eval_pass       Σ value_i and Σ (w_i/W)·pdf_i (also the mixture pass of sampling);
//   adjoint_pass    Σ adjoint value_i and Σ pdf_i;
//   candidate_pass  one candidate direction per lobe, all drawn from the same point;
//   pick            the lobe whose selection interval holds u_lobe·W.

#include "bsdf/bsdf.h"
#include "bsdf/lobe_candidate.h"

#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace VORTA_NS {

template <class S, class Tuple>
struct composite_bsdf;

template <class S, class... L>
struct composite_bsdf<S, std::tuple<L...>> : bsdf {
    static_assert(sizeof...(L) >= 2 && sizeof...(L) <= 4);
    using spectrum_type = S;
    using lobe_tuple = std::tuple<L...>;
    static constexpr std::size_t lobe_count = sizeof...(L);

    lobe_tuple lobes;

    composite_bsdf(const float4& ng_, const bsdf_frame_t& f, const lobe_tuple& l) : bsdf(ng_, f), lobes(l) {}

protected:
    ~composite_bsdf() = default;
};

template <class S, class... L>
struct lobe_folds {
    using lobe_tuple = std::tuple<L...>;
    static constexpr std::size_t N = sizeof...(L);
    using weights_t = std::array<float, N>;
    using candidates_t = std::array<lobe_candidate, N>;

    template <class F>
    static void for_each(F&& f)
    {
        [&]<std::size_t... I>(std::index_sequence<I...>) { (f(std::integral_constant<std::size_t, I>{}), ...); }
        (std::index_sequence_for<L...>{});
    }

    template <std::size_t I>
    using lobe_at = std::tuple_element_t<I, lobe_tuple>;

    // Selection weights of the lobes in the mask (0 for the others) and their total.
    template <class Draw>
    static float selection_pass(const lobe_tuple& lobes, int mask, const float4& wo, weights_t& w, Draw& draw)
    {
        float total = 0.0f;
        for_each([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            w[I] = takes_part(mask, lobe_at<I>::flags) ? std::get<I>(lobes).selection_weight(wo, draw) : 0.0f;
            total += w[I];
        });
        return total;
    }

    // value += Σ value_i; pdf += Σ w_i·inv_total·pdf_i over the lobes in the mask.
    static void eval_pass(const lobe_tuple& lobes, int mask, const float4& wo, const float4& wi, const weights_t& w,
                          float inv_total, S& value, float& pdf)
    {
        for_each([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            if (!takes_part(mask, lobe_at<I>::flags))
                return;
            S v;
            float p;
            if (std::get<I>(lobes).eval(wo, wi, v, p)) {
                value += v;
                pdf += w[I] * inv_total * p;
            }
        });
    }

    // value += Σ adjoint value_i; pdf += Σ pdf_i, unweighted.
    static void adjoint_pass(const lobe_tuple& lobes, int mask, const float4& wo, const float4& wi, S& value,
                             float& pdf)
    {
        for_each([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            if (!takes_part(mask, lobe_at<I>::flags))
                return;
            S v;
            float p;
            if (std::get<I>(lobes).eval_adjoint(wo, wi, v, p)) {
                value += v;
                pdf += p;
            }
        });
    }

    // One candidate per lobe in the mask, all from the point u. The radiance form weighs
    // lobes by their selection estimates, computed before each lobe's candidate; the other
    // forms by the channel sums of the candidates' weights (0 for an invalid candidate).
    // A candidate with a non-finite weight or pdf is invalid.
    template <class Draw>
    static void candidate_pass(sample_variant variant, const lobe_tuple& lobes, int mask, const float4& wo,
                               const math::vec2f& u, Draw& draw, candidates_t& c, float& total, float& reverse_total)
    {
        total = 0.0f;
        reverse_total = 0.0f;
        for_each([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            lobe_candidate& ci = c[I];
            ci = lobe_candidate{};
            if (!takes_part(mask, lobe_at<I>::flags))
                return;
            const auto& l = std::get<I>(lobes);
            if (variant == sample_variant::radiance)
                ci.selection = l.selection_weight(wo, draw);
            l.sample(variant, wo, u.x, u.y, ci);
            ci.valid = ci.valid && is_finite(ci.weight) && std::isfinite(ci.pdf);
            if (variant != sample_variant::radiance) {
                ci.selection = ci.valid ? channel_sum(ci.weight) : 0.0f;
                if (has_reverse(variant))
                    ci.reverse_selection = ci.valid ? channel_sum(ci.reverse_weight) : 0.0f;
            }
            total += ci.selection;
            reverse_total += ci.reverse_selection;
        });
    }

    // The lobe whose interval [S_i, S_i + w_i), S_i = Σ_{j<i} w_j, holds x = u_lobe·W; a
    // lobe of weight 0 has an empty interval and is never picked. Rounding that puts x at
    // or beyond W falls to the last lobe of positive weight. -1 when that lobe's candidate
    // is invalid (no fallback to another lobe, which would skew the density) or when no
    // lobe has weight.
    static int pick(const candidates_t& c, float total, float u_lobe)
    {
        const float x = total * u_lobe;
        float start = 0.0f;
        int last = -1;
        for (std::size_t i = 0; i < N; ++i) {
            if (!(c[i].selection > 0.0f))
                continue;
            last = static_cast<int>(i);
            start += c[i].selection;
            if (x < start)
                break;
        }
        return last >= 0 && c[last].valid ? last : -1;
    }

    // The lobes' albedo answers in the mask, summed.
    template <class Draw>
    static S albedo_pass(const lobe_tuple& lobes, int mask, const float4& wo, Draw& draw)
    {
        S sum(0.0f);
        for_each([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            S a;
            if (takes_part(mask, lobe_at<I>::flags) && std::get<I>(lobes).albedo(wo, draw, a))
                sum += a;
        });
        return sum;
    }

    // Σ roughness of the lobes in the mask and how many there are.
    static float roughness_pass(const lobe_tuple& lobes, int mask, int& count)
    {
        float sum = 0.0f;
        count = 0;
        for_each([&](auto i) {
            constexpr std::size_t I = decltype(i)::value;
            if (takes_part(mask, lobe_at<I>::flags)) {
                sum += std::get<I>(lobes).roughness_answer();
                ++count;
            }
        });
        return sum;
    }

    static constexpr int count(int mask) { return (int(takes_part(mask, L::flags)) + ...); }
};

// The result of a composite's sampling fold, in local coordinates.
struct fold_sample_t {
    float4 wi;
    rgb_spec weight{0.0f};
    rgb_spec reverse_weight{0.0f};
    float pdf = 0.0f;
    float reverse_pdf = 0.0f;
    float roughness = 0.0f;
    int flags = 0;
    bool valid = false;
};

// Picks one candidate and re-weighs it by the probability of the pick; the radiance form
// then replaces a non-specular pick's weight and pdf by the whole mixture at its
// direction (a one-sample combination of the lobes by the balance heuristic), with the
// query's own mask. A pick of weight 0 or a mixture pdf of 0 leaves the sample invalid.
template <class S, class... L, class Draw>
fold_sample_t sample_lobes(sample_variant variant, const std::tuple<L...>& lobes, int mask, const float4& wo,
                           const math::vec2f& u, float u_lobe, Draw& draw)
{
    using folds = lobe_folds<S, L...>;
    typename folds::candidates_t c;
    float total, reverse_total;
    folds::candidate_pass(variant, lobes, mask, wo, u, draw, c, total, reverse_total);

    fold_sample_t r;
    const int k = total > 0.0f ? folds::pick(c, total, u_lobe) : -1;
    if (k < 0)
        return r;
    const lobe_candidate& ck = c[k];
    r.wi = ck.wi;
    r.flags = ck.flags;
    r.roughness = ck.roughness;
    r.valid = ck.selection > 0.0f;
    if (!r.valid)
        return r;
    const float p = ck.selection / total;
    r.weight = ck.weight * (1.0f / p);
    r.pdf = ck.pdf * p;
    if (has_reverse(variant) && ck.reverse_selection > 0.0f) {
        const float q = ck.reverse_selection / reverse_total;
        r.reverse_weight = ck.reverse_weight * (1.0f / q);
        r.reverse_pdf = ck.reverse_pdf * q;
    }
    if (variant == sample_variant::radiance && !(ck.flags & lobe::specular)) {
        typename folds::weights_t w;
        for (std::size_t i = 0; i < folds::N; ++i)
            w[i] = c[i].selection;
        S value(0.0f);
        float pdf = 0.0f;
        folds::eval_pass(lobes, mask, wo, ck.wi, w, 1.0f / total, value, pdf);
        r.valid = pdf > 0.0f;
        r.weight = r.valid ? value * (1.0f / pdf) : S(0.0f);
        r.pdf = pdf;
    }
    r.valid = r.valid && is_finite(r.weight) && std::isfinite(r.pdf);
    return r;
}

} // namespace VORTA_NS
