#pragma once

#include "vorta_ns.h"

#include "math/affine.h"

namespace VORTA_NS::math {

// The right-handed rotation by `angle` radians about `axis` (Rodrigues' formula), as three
// columns (column i is the image of basis vector i; lane 3 repeats lane 2). The axis is
// normalised with the refined reciprocal square root; a zero axis gives NaNs.
matrix3 rotation_matrix(const simd::float4& axis, float angle) noexcept;

} // namespace VORTA_NS::math
