/*
 * Collects weighted gradients into batches and runs one Adam update on θ each time the batch
 * weight passes batch_size. With batch_size 1, a single sample of weight exactly 1 does not yet
 * step.
 */
#include "guiding/adam_optimizer.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS::path_guiding {

void adam_optimizer_t::append(float gradient, float statistical_weight)
{
    m_batch_gradient += gradient * statistical_weight;
    m_batch_accumulation += statistical_weight;
    if (m_batch_accumulation > float(batch_size)) {
        step(m_batch_gradient / m_batch_accumulation);
        m_batch_accumulation = 0;
        m_batch_gradient = 0;
    }
}

void adam_optimizer_t::step(float g)
{
    ++m_iteration;
    m_first_moment = (1.0f - beta1) * g + beta1 * m_first_moment;
    m_second_moment = (1.0f - beta2) * g * g + beta2 * m_second_moment;
    const double t = m_iteration;
    // The bias-corrected rate: at iteration 1 it is 0.01·√0.001 / 0.1 ≈ 0.00316.
    const float rate = static_cast<float>(learning_rate * std::sqrt(1.0 - std::pow(double(beta2), t)) /
                                          (1.0 - std::pow(double(beta1), t)));
    const float theta = m_variable - rate * m_first_moment / (std::sqrt(m_second_moment) + epsilon);
    atomic_store(m_variable, std::clamp(theta, -20.0f, 20.0f));
}

} // namespace VORTA_NS::path_guiding
