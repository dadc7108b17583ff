/*
 * Implements the homogeneous medium: a checked factory, closed-form transmittance for shadow
 * segments, and distance sampling for path segments. Both queries turn a length into exp(−σt·d)
 * per channel through attenuation. sample reads two numbers from the context's sampler in a fixed
 * order, channel first and distance second. It then either places a Henyey–Greenstein phase object
 * in the context's pool or returns null when the segment is passed.
 */
#include "media/uniform_medium.h"

#include "base/i_sampler.h"
#include "base/path_context.h"
#include "bsdf/bsdf_math.h"
#include "media/dielectric.h"
#include "media/henyey_greenstein.h"
#include "media/medium_queries.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace VORTA_NS {

namespace {

constexpr float largest = std::numeric_limits<float>::max();
// The float nearest to 1/3, so channel_mean is the sum of the three channels times a third.
constexpr float third = 0.33333334f;

// exp lane by lane; exactly 0 below −104, where the float result would be denormal.
float4 exp4(const float4& x) noexcept
{
    alignas(16) float v[4];
    x.store(v);
    for (float& e : v)
        e = e < -104.0f ? 0.0f : std::exp(e);
    return float4::load(v);
}

float channel_mean(const rgb_spec& s) noexcept { return channel_sum(s) * third; }

bool non_negative(const rgb_spec& s) noexcept
{
    // A NaN fails every comparison, so it is rejected here as well as by is_finite.
    return s.v.x() >= 0.0f && s.v.y() >= 0.0f && s.v.z() >= 0.0f && is_finite(s);
}

} // namespace

uniform_medium_t::uniform_medium_t(int precedence, float ior, const rgb_spec& sigma_a, const rgb_spec& sigma_s, float g)
    : medium_t(adjusted_precedence(precedence, ior)), m_ior(ior), m_sigma_a(sigma_a), m_sigma_s(sigma_s),
      m_sigma_t(sigma_a + sigma_s), m_g(g)
{
}

plexo::iptr<i_medium_t> uniform_medium_t::create(int precedence, float ior, const rgb_spec& sigma_a,
                                                 const rgb_spec& sigma_s, float g)
{
    if (!non_negative(sigma_a) || !non_negative(sigma_s))
        throw std::invalid_argument("uniform medium: absorption and scattering must be non-negative");
    // Written as a negated test so that a NaN g is rejected too.
    if (!(std::abs(g) < 1.0f))
        throw std::invalid_argument("uniform medium: the phase coefficient must lie in (-1, 1)");
    if (!(ior > 0.0f) || !std::isfinite(ior))
        throw std::invalid_argument("medium: the index of refraction must be a positive number");
    return plexo::iptr<i_medium_t>(
        static_cast<i_medium_t*>(new uniform_medium_t(precedence, ior, sigma_a, sigma_s, g)));
}

float uniform_medium_t::ior(const path_context_t&) { return m_ior; }

// Clamping d keeps an infinite segment finite, so a zero extinction gives 0·max = 0 and a
// transmittance of 1 instead of NaN.
rgb_spec uniform_medium_t::attenuation(float d) const noexcept { return exp4(m_sigma_t.v * -std::min(d, largest)); }

void uniform_medium_t::transmittance(medium_transmittance_query_t& q)
{
    const rgb_spec T = attenuation(q.ray->tfar - q.ray->tnear);
    *q.transmittance = T;
    *q.mean = channel_mean(T);
}

i_phase* uniform_medium_t::sample(medium_sample_query_t& q)
{
    i_sampler_t& sampler = *q.context->sampler;
    const float u1 = sampler.get_1d();
    // The channel is uniform over 0, 1 and 2: u1 = 0.5 gives c = 1, and the min puts a product
    // that rounds up to 3 on channel 2.
    const int c = std::min(int(3.0f * u1), 2);
    const float u2 = sampler.get_1d();
    // Inverse CDF of the exponential: σt[c] = 2 and u2 = 1 − e^−1 give ts = 0.5. A zero σt[c]
    // gives an infinite draw, which the min turns into tfar, so the segment is passed.
    const float ts = -std::log(1.0f - u2) / m_sigma_t.v[c];
    const float tfar = q.ray->tfar;
    const float t = std::isnan(ts) ? ts : std::min(tfar, ts);
    const rgb_spec T = attenuation(t);
    if (tfar > t) {
        // The mixture density of stopping at t is the mean over the channels of σt·exp(−σt·t).
        const float p = channel_mean(T * m_sigma_t);
        *q.distance = t;
        *q.pdf = p;
        *q.weight = T * m_sigma_s * refined_rcp(p);
        return new (q.context->pool->allocate(sizeof(henyey_greenstein), 32)) henyey_greenstein(m_g);
    }
    // The chance of passing the whole segment is the mean over the channels of exp(−σt·tfar).
    const float p = channel_mean(T);
    *q.distance = tfar;
    *q.pdf = p;
    *q.weight = T * refined_rcp(p);
    return nullptr;
}

} // namespace VORTA_NS
