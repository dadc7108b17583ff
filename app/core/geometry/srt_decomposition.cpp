/*
 * Splits an affine matrix into translation, Euler angles in degrees and per-axis scale. The
 * translation column is taken as is. The three axes, with x negated when the matrix mirrors, are
 * normalised into a rotation. That rotation's inverse then recovers the scale, and euler_angles()
 * reads the angles from the rotation.
 */
#include "app/core/geometry/srt_decomposition.h"

#include "app/core/geometry/affine_math.h"

#include <cmath>

namespace app {

using scenix::math::vec3f;

namespace {

constexpr float radians_to_degrees = 57.29578f;
constexpr float half_pi = 1.5707964f;

vec3f axis(const scenix::matrix_t& m, int i)
{
    return {m.c[i][0], m.c[i][1], m.c[i][2]};
}

// Angles (a, b, c) with R = Rx(a) · Ry(b) · Rz(c); r(row, column).
vec3f euler_angles(const scenix::matrix_t& rotation)
{
    // Reads row/column from column-major storage.
    const auto r = [&](int row, int column) { return rotation.c[column][row]; };
    float a = 0.f, b = 0.f, c = 0.f;
    // r(0,2) is sin b. At ±1 the x and z turns share one axis, so c stays 0 and the whole turn
    // goes into a.
    if (r(0, 2) >= 1.f) {
        b = half_pi;
        a = std::atan2(r(1, 0), r(1, 1));
    } else if (r(0, 2) > -1.f) {
        b = std::asin(r(0, 2));
        a = std::atan2(-r(1, 2), r(2, 2));
        c = std::atan2(-r(0, 1), r(0, 0));
    } else {
        b = -half_pi;
        a = -std::atan2(r(1, 0), r(1, 1));
    }
    return vec3f(a, b, c) * radians_to_degrees;
}

} // namespace

bool decompose_srt(const scenix::matrix_t& m, srt_t& out)
{
    if (!is_finite(m))
        return false;
    vec3f a[3] = {axis(m, 0), axis(m, 1), axis(m, 2)};
    // Example: diag(-2,3,4) has det < 0, so a0 becomes (2,0,0), the rotation is the identity, and
    // the x scale comes out as -2.
    if (determinant3(m) < 0.f)
        a[0] = a[0] * -1.f;
    scenix::matrix_t rotation;
    for (int k = 0; k < 3; ++k) {
        if (!(length(a[k]) > 0.f))
            return false;
        const vec3f unit = normalize(a[k]);
        rotation.c[k] = {unit[0], unit[1], unit[2], 0.f};
    }
    scenix::matrix_t inverse;
    // Axes that are not independent give a zero determinant, and affine_inverse() then fails.
    if (!affine_inverse(rotation, inverse))
        return false;
    // Only the diagonal of inverse(R) · A is kept.
    vec3f scale;
    for (int k = 0; k < 3; ++k)
        scale[k] = inverse.c[0][k] * m.c[k][0] + inverse.c[1][k] * m.c[k][1] + inverse.c[2][k] * m.c[k][2];
    srt_t result;
    result.translation = axis(m, 3);
    result.rotation = euler_angles(rotation);
    result.scale = scale;
    if (!is_finite(result.rotation) || !is_finite(result.scale))
        return false;
    out = result;
    return true;
}

} // namespace app
