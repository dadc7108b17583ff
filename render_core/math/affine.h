#pragma once

// Affine transforms and 3x3 matrices in the layout Embree uses for instance and motion
// transforms: columns of four floats, the x axis, y axis, z axis and (for an affine
// transform) the translation. A point p maps to x·p.x + y·p.y + z·p.z + t. The fourth lane
// of the axis columns carries no meaning; that of the translation is carried along.

#include "vorta_ns.h"

#include "simd/float4.h"

namespace VORTA_NS::math {

struct matrix3 {
    simd::float4 x, y, z; // columns
};

struct affine {
    simd::float4 x, y, z, t; // columns: three axes, translation

    static affine identity() noexcept
    {
        return {simd::float4(1, 0, 0, 0), simd::float4(0, 1, 0, 0), simd::float4(0, 0, 1, 0), simd::float4(0, 0, 0, 1)};
    }
    matrix3 linear() const noexcept { return {x, y, z}; }
};

// The inverse of a 3x3 matrix (the adjugate times the refined reciprocal of the
// determinant). A singular matrix is not detected: the result holds infinities or NaNs.
matrix3 inverse(const matrix3& m) noexcept;
inline matrix3 inverse(const affine& a) noexcept { return inverse(a.linear()); }

// Column j of the result is row j of m.
matrix3 transpose(const matrix3& m) noexcept;

// The inverse of an affine transform: L⁻¹ and -L⁻¹·t.
affine inverse_affine(const affine& a) noexcept;

inline simd::float4 apply(const matrix3& m, const simd::float4& v) noexcept
{
    using simd::broadcast;
    return m.x * broadcast<0>(v) + m.y * broadcast<1>(v) + m.z * broadcast<2>(v);
}
inline simd::float4 apply_vector(const affine& a, const simd::float4& v) noexcept { return apply(a.linear(), v); }
inline simd::float4 apply_point(const affine& a, const simd::float4& p) noexcept { return apply(a.linear(), p) + a.t; }

// Rows of m applied to v: (m.x·v, m.y·v, m.z·v), i.e. the transpose of m times v.
simd::float4 apply_transposed(const matrix3& m, const simd::float4& v) noexcept;

// a + (b - a)·f on every column; f is not clamped (f outside [0, 1] extrapolates),
// and f = 1 gives b exactly.
affine lerp(const affine& a, const affine& b, float f) noexcept;
matrix3 lerp(const matrix3& a, const matrix3& b, float f) noexcept;

} // namespace VORTA_NS::math
