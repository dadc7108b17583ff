#include "sampling/regular_distribution_2d.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS {

namespace {

// ⌊n·t⌋ clamped to [0, n − 1]. A NaN, or a value beyond the int range, counts as the
// smallest int (what the processor's conversion yields) and so clamps to 0.
int cell_index(int n, float t)
{
    const float f = std::floor(static_cast<float>(n) * t);
    if (!(f >= 0.0f) || f >= 2147483648.0f)
        return 0;
    return std::min(static_cast<int>(f), n - 1);
}

} // namespace

void regular_distribution_2d::init(const float* first, const float* last, int width)
{
    // A grid without columns has no rows either (and no division by zero).
    const int n = static_cast<int>(last - first);
    const int height = width > 0 ? n / width : 0;

    std::vector<float> row_integrals(static_cast<std::size_t>(height));
    m_rows.resize(static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i) {
        const float* row = first + static_cast<std::ptrdiff_t>(i) * width;
        m_rows[i].init(row, row + width);
        row_integrals[i] = m_rows[i].integral();
    }
    m_marginal.init(row_integrals);
    m_width = width;
    m_height = height;
}

regular_distribution_2d::sample_t regular_distribution_2d::sample(float u0, float u1) const
{
    if (m_rows.empty())
        return {{0.0f, 0.0f}, 0.0f};
    int row = 0, column = 0;
    const auto y = m_marginal.sample(u1, row);
    const auto x = m_rows[row].sample(u0, column);
    return {{x.x, y.x}, x.pdf * y.pdf};
}

float regular_distribution_2d::pdf(const math::vec2f& p) const
{
    const int H = m_marginal.count();
    if (m_rows.empty() || H == 0)
        return 0.0f;
    const int row = cell_index(H, p.y);
    const regular_distribution_1d& r = m_rows[row];
    const int W = r.count();
    if (W == 0)
        return 0.0f;
    const int column = cell_index(W, p.x);
    const float* M = m_marginal.cdf();
    const float* C = r.cdf();
    const float p_y = static_cast<float>(H) * (M[row + 1] - M[row]);
    const float p_x = static_cast<float>(W) * (C[column + 1] - C[column]);
    return p_y * p_x;
}

} // namespace VORTA_NS
