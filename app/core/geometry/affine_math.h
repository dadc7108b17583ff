#pragma once

// Small vector and affine-matrix helpers over the scene graph's value types, for the
// camera and placement edits. Matrices are scenix::matrix_t: four columns (x, y and z
// axes, translation), a point mapping to x·p.x + y·p.y + z·p.z + t.

#include "scenix/matrix.h"
#include "scenix/vec.h"

namespace app {

float length(const scenix::math::vec3f& v) noexcept;
// v / |v|; a zero vector stays zero (and a non-finite one gives non-finite lanes).
scenix::math::vec3f normalize(const scenix::math::vec3f& v) noexcept;
bool is_finite(const scenix::math::vec3f& v) noexcept;
// v turned by `angle` radians about the unit `axis`, right-handed (Rodrigues' formula).
scenix::math::vec3f rotated(const scenix::math::vec3f& v, const scenix::math::vec3f& axis, float angle) noexcept;

// The determinant of the matrix's linear part (its three axes).
float determinant3(const scenix::matrix_t& m) noexcept;
// The inverse of an affine matrix: the linear part's adjugate over its determinant, and
// the translation -inverse(A)·t. False, leaving `out` alone, when the determinant is 0
// or anything is not finite.
bool affine_inverse(const scenix::matrix_t& m, scenix::matrix_t& out) noexcept;
bool is_finite(const scenix::matrix_t& m) noexcept;

} // namespace app
