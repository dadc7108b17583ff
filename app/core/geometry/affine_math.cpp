/*
 * Vector helpers and an affine inverse over scenix::matrix_t, whose columns the local axis() reads
 * as three-lane vectors. The finite checks guard affine_inverse() twice: once on the input, and
 * once on the result, where a tiny determinant can overflow. determinant3() also tells that
 * inverse when the linear part is singular.
 */
#include "app/core/geometry/affine_math.h"

#include <cmath>

namespace app {

using scenix::math::vec3f;

float length(const vec3f& v) noexcept
{
    return std::sqrt(dot(v, v));
}

vec3f normalize(const vec3f& v) noexcept
{
    const float l = length(v);
    // The comparison is false for a zero or NaN length, so such a v comes back as it is instead of
    // being divided by zero.
    return l > 0.f ? v * (1.f / l) : v;
}

bool is_finite(const vec3f& v) noexcept
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

vec3f rotated(const vec3f& v, const vec3f& axis, float angle) noexcept
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Example: v = (1,0,0), axis = (0,0,1), angle = π/2 gives c = 0, s = 1 and cross(axis, v) =
    // (0,1,0), so the result is (0,1,0).
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.f - c));
}

namespace {

vec3f axis(const scenix::matrix_t& m, int i) noexcept
{
    return {m.c[i][0], m.c[i][1], m.c[i][2]};
}

} // namespace

float determinant3(const scenix::matrix_t& m) noexcept
{
    // The scalar triple product x·(y×z); the identity gives 1, and a mirrored linear part gives a
    // negative value.
    return dot(axis(m, 0), cross(axis(m, 1), axis(m, 2)));
}

bool is_finite(const scenix::matrix_t& m) noexcept
{
    // Covers the translation column too, but only the first three lanes of each column.
    for (int i = 0; i < 4; ++i)
        if (!is_finite(axis(m, i)))
            return false;
    return true;
}

bool affine_inverse(const scenix::matrix_t& m, scenix::matrix_t& out) noexcept
{
    const float det = determinant3(m);
    if (!is_finite(m) || det == 0.f || !std::isfinite(det))
        return false;
    // The rows of the inverse are the cross products of the columns over the determinant.
    const vec3f a0 = axis(m, 0), a1 = axis(m, 1), a2 = axis(m, 2);
    const float k = 1.f / det;
    // Example: uniform scale 2 gives det = 8 and rows[0] = (4,0,0)/8 = (0.5,0,0).
    const vec3f rows[3] = {cross(a1, a2) * k, cross(a2, a0) * k, cross(a0, a1) * k};
    scenix::matrix_t inv;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            inv.c[c][r] = rows[r][c];
    const vec3f t = axis(m, 3);
    for (int r = 0; r < 3; ++r)
        inv.c[3][r] = -dot(rows[r], t);
    for (int c = 0; c < 3; ++c)
        inv.c[c][3] = 0.f;
    inv.c[3][3] = 1.f;
    // A determinant near zero can make k overflow to infinity; such a result is refused and `out`
    // is left as it was.
    if (!is_finite(inv))
        return false;
    out = inv;
    return true;
}

} // namespace app
