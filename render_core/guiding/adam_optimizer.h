#pragma once

// Adam over one scalar parameter θ, fed in weighted batches: gradients accumulate until
// the batch's weight exceeds batch_size, then one step moves θ (clamped to [−20, 20]).
// Updates need one writer at a time (the owner's lock); θ itself is read and written
// atomically, so that paths may read it while another worker trains.

#include "vorta_ns.h"

#include "guiding/atomic_float.h"

namespace VORTA_NS::path_guiding {

class adam_optimizer_t {
public:
    // Adds a gradient with its statistical weight; steps when the batch is full.
    void append(float gradient, float statistical_weight);

    float variable() const { return atomic_load(m_variable); }
    int iteration() const { return m_iteration; }

    static constexpr float learning_rate = 0.01f;
    static constexpr int batch_size = 1;
    static constexpr float epsilon = 1e-8f;
    static constexpr float beta1 = 0.9f;
    static constexpr float beta2 = 0.999f;

private:
    void step(float gradient);

    int m_iteration = 0;
    float m_first_moment = 0;
    float m_second_moment = 0;
    float m_variable = 0;
    float m_batch_accumulation = 0;
    float m_batch_gradient = 0;
};

} // namespace VORTA_NS::path_guiding
