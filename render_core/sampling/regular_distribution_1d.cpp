/*
 * Builds the piecewise-constant 1-D distribution and samples it. build_cdf fills the normalised
 * running-sum table, which init stores with the cell count and integral; sample inverts that table
 * by binary search.
 */
#include "sampling/regular_distribution_1d.h"

#include <algorithm>

namespace VORTA_NS {

void build_cdf(int n, const float* weights, float* table, float& integral)
{
    table[0] = 0.0f;
    for (int i = 0; i < n; ++i)
        table[i + 1] = table[i] + weights[i];
    integral = table[n];
    if (!(integral == 0.0f)) { // a NaN sum normalises too
        const float inv = 1.0f / integral;
        for (int i = 1; i <= n; ++i)
            table[i] *= inv;
    }
}

regular_distribution_1d::regular_distribution_1d()
{
    const float equal[] = {1.0f, 1.0f};
    init(equal);
}

void regular_distribution_1d::init(std::span<const float> weights)
{
    const int n = static_cast<int>(weights.size());
    sys::aligned_vector<float> table(static_cast<std::size_t>(n) + 1);
    float integral = 0.0f;
    build_cdf(n, weights.data(), table.data(), integral);

    m_cdf = std::move(table);
    m_count = n;
    m_integral = integral;
    // An empty distribution keeps 0 here, and sample returns before ever using it.
    m_inv_count = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
}

regular_distribution_1d::sample_t regular_distribution_1d::sample(float u, int& cell) const
{
    if (m_count == 0) {
        cell = 0;
        return {0.0f, 0.0f};
    }
    // First entry not below u, among the count + 1 entries.
    const float* first = m_cdf.data();
    const int k = static_cast<int>(std::lower_bound(first, first + m_count + 1, u) - first);
    // u = 0 finds entry 0 (k = 0), so the clamp maps it to cell 0 instead of −1.
    const int o = std::max(std::min(k, m_count) - 1, 0);
    cell = o;
    const float d = first[o + 1] - first[o];
    if (d == 0.0f)
        return {static_cast<float>(o) * m_inv_count, 0.0f};
    // With weights {1, 3} the table is {0, 0.25, 1}; u = 0.5 gives cell 1 and d = 0.75, so x = (1
    // + 0.25/0.75)·0.5 ≈ 0.667 and pdf = 2·0.75 = 1.5.
    return {(static_cast<float>(o) + (u - first[o]) / d) * m_inv_count, static_cast<float>(m_count) * d};
}

} // namespace VORTA_NS
