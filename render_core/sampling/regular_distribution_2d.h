#pragma once

// A piecewise-constant distribution over the unit square, built from a grid of weights
// given row by row: the marginal distribution picks a row (y), that row's distribution a
// column (x). Cell (x, y) of a width × height grid covers [x/w, (x+1)/w) × [y/h, (y+1)/h).
// Never changed after construction; shared by std::shared_ptr.

#include "vorta_ns.h"

#include "math/vec.h"
#include "sampling/regular_distribution_1d.h"

#include <vector>

namespace VORTA_NS {

class regular_distribution_2d {
public:
    struct sample_t {
        math::vec2f p;
        float pdf; // density with respect to area in the unit square
    };

    // Row width `width`; the number of rows is the weight count / width (a remainder is
    // ignored).
    regular_distribution_2d(const float* first, const float* last, int width) { init(first, last, width); }

    void init(const float* first, const float* last, int width);

    // u1 picks the row, u0 the column within it.
    sample_t sample(float u0, float u1) const;
    float pdf(const math::vec2f& p) const;

    const std::vector<regular_distribution_1d>& rows() const { return m_rows; }
    const regular_distribution_1d& marginal() const { return m_marginal; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::vector<regular_distribution_1d> m_rows;
    regular_distribution_1d m_marginal;
    int m_width = 0;
    int m_height = 0;
};

} // namespace VORTA_NS
