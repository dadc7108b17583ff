/*
 * Builds the rotation matrix column by column from the normalised axis components, the sine and
 * cosine of the angle, and t = 1 − cos.
 */
#include "math/rotation.h"

#include <cmath>

namespace VORTA_NS::math {

matrix3 rotation_matrix(const simd::float4& axis, float angle) noexcept
{
    const simd::float4 a = simd::normalize3(axis);
    const float x = a.x(), y = a.y(), z = a.z();
    const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    // Each diagonal term is x²·t + c rearranged, so an angle of 0 gives exactly 1.
    const float c00 = (1 - x * x) * c + x * x, c11 = (1 - y * y) * c + y * y, c22 = (1 - z * z) * c + z * z;
    return {simd::float4(c00, x * y * t + z * s, x * z * t - y * s, x * z * t - y * s),
            simd::float4(x * y * t - z * s, c11, y * z * t + x * s, y * z * t + x * s),
            simd::float4(x * z * t + y * s, y * z * t - x * s, c22, c22)};
}

} // namespace VORTA_NS::math
