#pragma once

// An affine matrix taken apart into the `_srt_` transform parameters that rebuild it:
// translation · Rx · Ry · Rz · scale (column vectors), angles in degrees.

#include "scenix/matrix.h"
#include "scenix/vec.h"

namespace app {

struct srt_t {
    scenix::math::vec3f translation{0.f, 0.f, 0.f};
    scenix::math::vec3f rotation{0.f, 0.f, 0.f}; // degrees about x, y and z
    scenix::math::vec3f scale{1.f, 1.f, 1.f};
};

// Rotation from the normalised axes (the x axis negated when the matrix mirrors, so that
// the mirror shows as a negative x scale), scale from the rotation's inverse applied to
// the axes. Shear, which no `_srt_` can hold, is dropped. False, `out` unchanged, when
// an axis has zero length, the axes are not independent or anything is not finite.
bool decompose_srt(const scenix::matrix_t& m, srt_t& out);

} // namespace app
