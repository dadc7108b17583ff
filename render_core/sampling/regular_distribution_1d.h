#pragma once

// A piecewise-constant distribution over [0, 1) with `count` equal cells, built from one
// weight per cell. The cumulative table rises from 0 to 1 (when the weights do not sum to
// 0) and lives in 64-byte aligned storage.

#include "vorta_ns.h"

#include "sys/aligned.h"

#include <span>

namespace VORTA_NS {

// table[0] = 0, table[i+1] = table[i] + weights[i] (a single-precision running sum);
// integral = table[n]; unless the integral is 0, table[1..n] are multiplied by 1/integral.
// The table holds n + 1 floats.
void build_cdf(int n, const float* weights, float* table, float& integral);

class regular_distribution_1d {
public:
    struct sample_t {
        float x;   // position in [0, 1)
        float pdf; // density at x with respect to [0, 1)
    };

    // Two equal cells.
    regular_distribution_1d();
    explicit regular_distribution_1d(std::span<const float> weights) { init(weights); }

    void init(std::span<const float> weights);
    void init(const float* first, const float* last) { init(std::span<const float>(first, last)); }

    // Continuous sample for u in [0, 1]; the chosen cell goes to `cell`. A cell of zero
    // weight yields its left edge with density 0; so does an empty distribution.
    sample_t sample(float u, int& cell) const;

    const float* cdf() const { return m_cdf.data(); }
    int count() const { return m_count; }
    float inv_count() const { return m_inv_count; }
    float integral() const { return m_integral; }

private:
    sys::aligned_vector<float> m_cdf;
    int m_count = 0;
    float m_inv_count = 0;
    float m_integral = 0;
};

} // namespace VORTA_NS
