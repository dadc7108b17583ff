/*
 * Trains one leaf's directional distribution. record splats radiance into the building tree and
 * may step the Adam optimiser, whose variable θ gives the BSDF sampling fraction through a
 * logistic. build sums the building tree and copies it into sampling, which pdf and sample read. A
 * spin lock guards the optimiser while it is updated or copied.
 */
#include "guiding/d_tree_wrapper.h"

#include "guiding/canonical_map.h"

#include <cmath>

namespace VORTA_NS::path_guiding {

d_tree_wrapper_t::d_tree_wrapper_t(const d_tree_wrapper_t& o)
    : building(o.building), sampling(o.sampling), optimizer(o.optimizer_snapshot())
{
}

d_tree_wrapper_t& d_tree_wrapper_t::operator=(const d_tree_wrapper_t& o)
{
    if (this == &o)
        return *this;
    building = o.building;
    sampling = o.sampling;
    optimizer = o.optimizer_snapshot();
    // The assigned wrapper starts unlocked, whatever state it had before.
    m_lock.store(0, std::memory_order_relaxed);
    return *this;
}

void d_tree_wrapper_t::acquire() const
{
    while (m_lock.exchange(1, std::memory_order_acquire) != 0) {}
}

void d_tree_wrapper_t::release() const { m_lock.store(0, std::memory_order_release); }

adam_optimizer_t d_tree_wrapper_t::optimizer_snapshot() const
{
    acquire();
    const adam_optimizer_t copy = optimizer;
    release();
    return copy;
}

void d_tree_wrapper_t::record(const d_tree_record_t& r, directional_filter_t, int loss)
{
    if (!r.is_delta)
        building.record_irradiance(canonical_point(r.direction), r.radiance / r.wo_pdf, r.statistical_weight);
    if (loss != 0 && r.product > 0.0f)
        optimize_sampling_fraction(r, loss == 1 ? 1.0f : 2.0f);
}

void d_tree_wrapper_t::build()
{
    building.build();
    sampling = building;
}

void d_tree_wrapper_t::clear()
{
    building = d_tree_t{};
    sampling = d_tree_t{};
    optimizer = adam_optimizer_t{};
}

float d_tree_wrapper_t::pdf(const math::vec3f& direction) const
{
    return sampling.pdf(canonical_point(direction)) * math::inv_four_pi;
}

static float logistic(float theta) { return 1.0f / (1.0f + std::exp(-theta)); }

// θ = 0 gives a fraction of 0.5, and the 0.01·θ regularisation term pulls θ back toward that
// point.
float d_tree_wrapper_t::sampling_fraction() const { return logistic(optimizer.variable()); }

void d_tree_wrapper_t::optimize_sampling_fraction(const d_tree_record_t& r, float power)
{
    acquire();

    const float theta = optimizer.variable();
    const float s = logistic(theta);
    const float p_d = r.is_delta ? 0.0f : r.d_tree_pdf;
    // s is the BSDF's share of the mixture density; delta records give the quadtree no share.
    const float ratio = std::pow(r.product / (s * r.bsdf_pdf + (1.0f - s) * p_d), power);
    // d(loss)/dθ of the KL (power 1) or variance (power 2) estimate, plus L2 regularisation.
    const float gradient = -ratio / r.wo_pdf * (r.bsdf_pdf - r.d_tree_pdf) * s * (1.0f - s) + 0.01f * theta;
    optimizer.append(gradient, r.statistical_weight);

    release();
}

} // namespace VORTA_NS::path_guiding
