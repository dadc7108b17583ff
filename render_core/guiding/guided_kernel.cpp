/*
 * Implements the kernel's guiding steps: the BSDF sampling fraction, drawing and evaluating a
 * guided direction, and turning next-event estimates and finished path vertices into leaf records.
 * Both recording paths use safe_ratio to divide a colour estimate by a per-channel factor, which
 * yields incident radiance. They reduce it to luminance and record it in a leaf chosen by
 * jittered_leaf. commit_vertices accumulates radiance backwards from the last vertex, so it needs
 * the complete path.
 */
#include "guiding/guided_kernel.h"

#include "base/i_sampler.h"
#include "base/surface_record.h"
#include "bsdf/bsdf_calls.h"
#include "guiding/canonical_map.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS::path_guiding {

using simd::float4;

namespace {

// Every record, whether from a light sample or a path vertex, carries statistical weight ½.
constexpr float record_weight = 0.5f;
// A divisor whose scaled value is at or below this counts as zero in safe_ratio.
constexpr float min_estimate = 1e-4f;

// Any NaN, infinite or negative value among the first three channels fails the test; the fourth
// channel is not looked at.
bool finite_non_negative(const float4& c) noexcept
{
    return std::isfinite(c.x()) && std::isfinite(c.y()) && std::isfinite(c.z()) && c.x() >= 0 && c.y() >= 0 &&
           c.z() >= 0;
}

// Rec. 709 luminance of the first three channels, the scalar that every record stores.
float luminance(const float4& c) noexcept { return 0.2126f * c.x() + 0.7152f * c.y() + 0.0722f * c.z(); }

math::vec3f to_vec3(const float4& v) { return {v.x(), v.y(), v.z()}; }

// a_c / b_c where scale · b_c is large enough to trust, else 0.
float4 safe_ratio(const float4& a, const float4& b, float scale)
{
    // Channels that fail the test stay 0, and so does the fourth channel. Example: b = 1e-5 with
    // scale 2 gives 2e-5 ≤ 1e-4, so the channel yields 0 instead of a·1e5.
    alignas(16) float av[4], bv[4], r[4] = {0, 0, 0, 0};
    a.store(av);
    b.store(bv);
    for (int c = 0; c < 3; ++c)
        if (scale * bv[c] > min_estimate)
            r[c] = av[c] / bv[c];
    return float4::load(r);
}

} // namespace

float bsdf_sampling_fraction(float learned, float roughness)
{
    // Example: roughness 0.5 gives α = 0.25 and α² = 0.0625, so the fraction is at least 0.9375;
    // roughness 1 leaves only the learned value and min_bsdf_fraction.
    const float alpha = std::clamp(roughness, 0.0f, 1.0f) * std::clamp(roughness, 0.0f, 1.0f);
    return std::max({learned, min_bsdf_fraction, 1.0f - alpha * alpha});
}

bool sample_guide(const i_bsdf& bsdf, const surface_record_t& hit, const float4& wo, const d_tree_wrapper_t& leaf,
                  i_sampler_t& sampler, guide_sample_t& out)
{
    math::vec2f p;
    // A leaf with no weight or no positive mean has nothing to sample from, so a uniform point of
    // the unit square is used; the negated comparison also catches a NaN mean.
    if (leaf.statistical_weight() == 0.0f || !(leaf.mean() > 0.0f)) {
        p = sampler.get_2d();
    } else {
        p = leaf.sample(sampler);
        // Clamping keeps the drawn point inside the unit square that canonical_direction maps.
        p = {std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    }
    const math::vec3f d = canonical_direction(p);
    out.wi = float4(d.x, d.y, d.z, 0.0f);
    // wi and wo on the same side of the geometric normal mean reflection, opposite sides mean
    // transmission.
    const bool same_side = simd::dot3(out.wi, hit.ng) * simd::dot3(wo, hit.ng) > 0;
    out.flags = std::uint32_t(lobe::glossy | (same_side ? lobe::reflection : lobe::transmission));
    out.frame = {hit.s, hit.t, hit.ns, hit.dndu, hit.dndv};

    const int mask = lobe_mask::rough;
    i_sampler_t* s = &sampler;
    bool valid = false;
    // The roughness query writes through these pointers; 1 stays if it writes nothing.
    out.roughness = 1.0f;
    bsdf.roughness({&mask, &out.roughness, &valid, &s});
    // The density with which the mixture's BSDF half draws wi, which samples every lobe: a
    // BSDF's delta lobes take their share of its lobe choices, so a density over the rough
    // lobes alone overstated it wherever the BSDF has one (a clear coat over a rough base).
    const auto e = eval_bsdf(bsdf, wo, out.wi, lobe_mask::every, s);
    // A failed evaluation rejects the sample, even though wi, flags, frame and roughness are
    // already written to out.
    if (!e)
        return false;
    out.f = e->value.v;
    out.bsdf_pdf = e->pdf;
    // This is the leaf's density for d, whether d came from the leaf or from the uniform fallback.
    out.d_tree_pdf = leaf.pdf(d);
    return true;
}

d_tree_wrapper_t* jittered_leaf(sd_tree_t& tree, const float4& position, const float4& voxel_size, i_sampler_t& sampler)
{
    const math::vec4f u = sampler.get_3d();
    // The offset reaches up to half the voxel size either way on each axis. Clamping to the box
    // keeps jittered points near the border inside the tree.
    const math::vec3f offset = (math::vec3f(u.x, u.y, u.z) - math::vec3f(0.5f)) * to_vec3(voxel_size);
    return tree.find_leaf(tree.box().clamp(to_vec3(position) + offset));
}

void record_direct_light(sd_tree_t& tree, const float4& position, const float4& voxel_size, i_sampler_t& sampler,
                         const float4& wi, const float4& E, const float4& D, const float4& f, float light_pdf,
                         float bsdf_pdf, float d_tree_pdf, bool train)
{
    // Nothing is recorded without a positive light pdf (the negation also rejects NaN) or with any
    // non-finite or negative channel in E or f.
    if (!(light_pdf > 0) || !finite_non_negative(E) || !finite_non_negative(f))
        return;
    const float4 H = safe_ratio(E, D, light_pdf);
    d_tree_wrapper_t* leaf = jittered_leaf(tree, position, voxel_size, sampler);
    const math::vec3f direction = to_vec3(wi);
    // The irradiance record luminance(H)/light_pdf is written whether or not train is set.
    leaf->record_irradiance(canonical_point(direction), luminance(H) / light_pdf, record_weight);
    const float product = luminance(f * H);
    // Only a positive product trains the sampling fraction, and the record is marked non-delta.
    if (train && product > 0) {
        d_tree_record_t r;
        r.direction = direction;
        r.statistical_weight = record_weight;
        r.radiance = luminance(H);
        r.product = product;
        r.wo_pdf = light_pdf;
        r.bsdf_pdf = bsdf_pdf;
        r.d_tree_pdf = d_tree_pdf;
        r.is_delta = false;
        leaf->optimize_sampling_fraction(r, 1.0f);
    }
}

void commit_vertices(sd_tree_t& tree, std::vector<path_vertex_t>& vertices, i_sampler_t& sampler, bool train)
{
    // `after` holds the accumulated radiance of the next vertex in path order; it starts at zero,
    // so the last vertex keeps only its own.
    float4 after(0.0f);
    for (auto v = vertices.rbegin(); v != vertices.rend(); ++v) {
        // Example: vertices with own radiance a, b, c end with a+b+c, b+c and c.
        v->radiance += after;
        if (v->wo_pdf > 0 && finite_non_negative(v->radiance) && finite_non_negative(v->bsdf_value)) {
            // Dividing by the throughput turns the accumulated contribution into the radiance
            // arriving along direction; a channel where wo_pdf·throughput is tiny gives 0.
            const float4 L = safe_ratio(v->radiance, v->throughput, v->wo_pdf);
            d_tree_record_t r;
            r.direction = to_vec3(v->direction);
            r.statistical_weight = record_weight;
            r.radiance = luminance(L);
            r.product = luminance(v->bsdf_value * L);
            r.wo_pdf = v->wo_pdf;
            r.bsdf_pdf = v->bsdf_pdf;
            r.d_tree_pdf = v->d_tree_pdf;
            r.is_delta = v->is_delta;
            jittered_leaf(tree, v->origin, v->voxel_size, sampler)->record(r, directional_filter_t::box, train ? 1 : 0);
        }
        // A vertex that fails the test records nothing but still passes its total on to the vertex
        // before it.
        after = v->radiance;
    }
}

} // namespace VORTA_NS::path_guiding
