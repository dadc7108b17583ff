#pragma once

// Helpers of the BSDF sampling tests: every BSDF type with random lobe parameters, one
// call of any sampling slot, a sampler that repeats one point, and the quadrature of a
// BSDF's evaluation over the sphere.

#include "bsdf/bsdf_types.h"
#include "bsdf_test_support.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bsdf_sampling_test {

using namespace VORTA_NS;
using namespace bsdf_test;

// Random lobe parameters in ranges a principled material produces, kept rough enough that
// a 512 × 512 quadrature resolves the glossy peaks.
struct lobe_maker {
    std::mt19937 rng;
    explicit lobe_maker(unsigned seed) : rng(seed) {}

    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    rgb_spec colour(float a, float b) { return rgb_spec(uniform(a, b), uniform(a, b), uniform(a, b), 0.0f); }
    fresnel_t fresnel(float eta) { return {rgb_spec(eta, eta, eta, eta), eta}; }
    fresnel_t outside() { return fresnel(1.0f / uniform(1.3f, 1.8f)); }

    lobe_D make(lobe_D*) { return {colour(0.1f, 0.9f), uniform(0.0f, 1.0f)}; }
    lobe_G make(lobe_G*) { return {colour(0.5f, 1.0f), outside(), {uniform(0.15f, 0.6f), uniform(0.15f, 0.6f)}}; }
    lobe_S make(lobe_S*) { return {colour(0.5f, 1.0f), outside()}; }
    lobe_M make(lobe_M*) { return {colour(0.5f, 1.0f), outside(), {uniform(0.15f, 0.6f)}}; }
    lobe_T make(lobe_T*) { return {colour(0.5f, 1.0f), outside()}; }
    lobe_P make(lobe_P*) { return {colour(0.1f, 0.9f)}; }
    lobe_C make(lobe_C*) { return {colour(0.1f, 0.5f), fresnel(1.5f), {uniform(0.1f, 0.4f)}}; }
    lobe_lambert make(lobe_lambert*) { return {colour(0.1f, 0.9f)}; }
    lobe_null make(lobe_null*) { return {}; }

    template <class L>
    L make() { return make(static_cast<L*>(nullptr)); }
};

struct type_entry {
    std::string name;
    std::function<i_bsdf*(sys::sample_pool&, lobe_maker&, const float4& ng, const bsdf_frame_t&)> place;
};

template <class... L>
type_entry composite_entry(const char* name)
{
    return {name, [](sys::sample_pool& pool, lobe_maker& m, const float4& ng, const bsdf_frame_t& f) -> i_bsdf* {
                std::tuple<L...> lobes;
                // In tuple order, so a seed gives the same lobes on every compiler.
                std::apply([&](auto&... l) { ((l = m.template make<std::decay_t<decltype(l)>>()), ...); }, lobes);
                return place_bsdf<composite_type<L...>>(pool, ng, f, lobes);
            }};
}

template <class L>
type_entry single_entry(const char* name)
{
    return {name, [](sys::sample_pool& pool, lobe_maker& m, const float4& ng, const bsdf_frame_t& f) -> i_bsdf* {
                return place_bsdf<single_type<L>>(pool, ng, f, m.template make<L>());
            }};
}

// The 50 types that sample (every type but the null single).
inline std::vector<type_entry> sampling_types()
{
    std::vector<type_entry> rows;
#define VORTA_TEST_COMPOSITE(...) rows.push_back(composite_entry<__VA_ARGS__>(#__VA_ARGS__));
    VORTA_BSDF_DIFFUSE_GLOSSY(VORTA_TEST_COMPOSITE)
    VORTA_BSDF_DIFFUSE_SPECULAR(VORTA_TEST_COMPOSITE)
    VORTA_BSDF_GLOSSY_BASE(VORTA_TEST_COMPOSITE)
    VORTA_BSDF_SPECULAR_BASE(VORTA_TEST_COMPOSITE)
#undef VORTA_TEST_COMPOSITE
    rows.push_back(single_entry<lobe_G>("lobe_G"));
    rows.push_back(single_entry<lobe_S>("lobe_S"));
    rows.push_back(single_entry<lobe_P>("lobe_P"));
    rows.push_back(single_entry<lobe_lambert>("lobe_lambert"));
    return rows;
}

enum class slot { with_reverse, radiance, adjoint_with_reverse, adjoint };

inline const char* slot_name(slot s)
{
    switch (s) {
    case slot::with_reverse: return "sample_with_reverse";
    case slot::radiance: return "sample";
    case slot::adjoint_with_reverse: return "sample_adjoint_with_reverse";
    default: return "sample_adjoint";
    }
}

struct sample_out {
    bsdf_sample_t s{float4(0.0f), -1.0f};
    rgb_spec weight{-1.0f};
    rgb_spec reverse_weight{-1.0f};
    float reverse_pdf = -1.0f;
    int lobe = -1;
    bsdf_frame_t frame{};
    float roughness = -1.0f;
    bool valid = false;
};

inline sample_out run(const i_bsdf& b, slot which, const float4& wo, math::vec2f u, float u_lobe, int mask,
                      i_sampler_t* sampler)
{
    sample_out o;
    i_sampler_t* const sp = sampler;
    const bsdf_sample_query_t q{&wo, &u, &u_lobe, &mask, &o.s, &o.weight, &o.lobe, &o.frame, &o.roughness,
                                &o.valid, &sp, &o.reverse_weight, &o.reverse_pdf};
    switch (which) {
    case slot::with_reverse: b.sample_with_reverse(q); break;
    case slot::radiance: b.sample(q); break;
    case slot::adjoint_with_reverse: b.sample_adjoint_with_reverse(q); break;
    case slot::adjoint: b.sample_adjoint(q); break;
    }
    return o;
}

// A sampler that hands out one fixed point: the glossy selection estimates become
// deterministic, so the density `eval` reports is exactly the one `sample` draws with.
class fixed_sampler final : public sampler_t {
public:
    explicit fixed_sampler(math::vec2f p) : point(p) {}
    plexo::iptr<i_sampler_t> clone(int) override { return nullptr; }
    std::uint64_t request_1d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_2d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_3d_array(std::uint64_t) override { return 0; }
    float get_1d() override { return point.x; }
    math::vec2f get_2d() override { return point; }
    math::vec4f get_3d() override { return {point.x, point.y, point.x, 0.0f}; }
    const math::vec2f* get_filter_offsets() override { return nullptr; }
    const math::vec2f* get_lens_samples() override { return nullptr; }
    const float* get_time_samples() override { return nullptr; }
    const float* get_1d_array(std::uint64_t) override { return nullptr; }
    const math::vec2f* get_2d_array(std::uint64_t) override { return nullptr; }
    const math::vec4f* get_3d_array(std::uint64_t) override { return nullptr; }

    math::vec2f point;
};

struct dspec {
    double c[3] = {0, 0, 0};
    void add(const rgb_spec& s, double k = 1.0)
    {
        c[0] += k * s.v.x();
        c[1] += k * s.v.y();
        c[2] += k * s.v.z();
    }
};

// ∫ value(wo, ω) dω over the sphere by the midpoint rule on an n × n grid of (cos θ, φ).
inline dspec integrate_eval(const i_bsdf& b, const float4& wo, int mask, bool adjoint, i_sampler_t* sampler, int n = 512)
{
    dspec sum;
    i_sampler_t* const sp = sampler;
    const double cell = (2.0 / n) * (2.0 * M_PI / n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float4 wi = polar(float(-1.0 + (i + 0.5) * 2.0 / n), float((j + 0.5) * 2.0 * M_PI / n));
            rgb_spec v;
            float pdf;
            bool valid;
            const bsdf_eval_query_t q{&wo, &wi, &mask, &v, &pdf, &valid, &sp};
            adjoint ? b.eval_adjoint(q) : b.eval(q);
            if (valid)
                sum.add(v, cell);
        }
    return sum;
}

// The mean weight of `count` draws, with u stratified over a square grid and u_lobe
// stratified in step with it (invalid draws count as 0).
inline dspec mean_weight(const i_bsdf& b, slot which, const float4& wo, int mask, i_sampler_t* sampler, int side = 400,
                         unsigned seed = 3)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(0.0f, 1.0f);
    dspec sum;
    const int count = side * side;
    std::vector<int> lobe_strata(count);
    for (int k = 0; k < count; ++k)
        lobe_strata[k] = k;
    std::shuffle(lobe_strata.begin(), lobe_strata.end(), rng);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const math::vec2f u{std::min((i + jitter(rng)) / side, 0.99999994f), std::min((j + jitter(rng)) / side, 0.99999994f)};
            const float u_lobe = std::min((lobe_strata[i * side + j] + jitter(rng)) / count, 0.99999994f);
            const sample_out o = run(b, which, wo, u, u_lobe, mask, sampler);
            if (o.valid)
                sum.add(o.weight, 1.0 / count);
        }
    return sum;
}

} // namespace bsdf_sampling_test
