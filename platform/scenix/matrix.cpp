/*
 * Implements the column-major affine helpers: matrix products; applying a matrix to points,
 * directions, normals and boxes; and building translation, look-at and scale-rotate-translate
 * matrices. Columns 0 to 2 are the axes and column 3 is the translation. Points add column 3 and
 * directions ignore it. The fourth row is carried through products, but the transforms never read
 * it.
 */
#include "scenix/matrix.h"

#include <cmath>

namespace scenix {

namespace {

math::vec3f xyz(const math::vec4f& v) { return {v[0], v[1], v[2]}; }
math::vec4f dir4(const math::vec3f& v) { return {v[0], v[1], v[2], 0.f}; }

math::vec3f normalized(const math::vec3f& v)
{
    const float l = std::sqrt(dot(v, v));
    // A zero vector comes back as it is, not divided by zero; lookat_matrix relies on this to
    // detect an up parallel to the view.
    return l > 0.f ? v * (1.f / l) : v;
}

} // namespace

matrix_t operator*(const matrix_t& a, const matrix_t& b)
{
    matrix_t r;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r.c[j][i] = a.c[0][i] * b.c[j][0] + a.c[1][i] * b.c[j][1] + a.c[2][i] * b.c[j][2] + a.c[3][i] * b.c[j][3];
    return r;
}

math::vec3f transform_vector(const matrix_t& m, const math::vec3f& v)
{
    return xyz(m.c[0]) * v[0] + xyz(m.c[1]) * v[1] + xyz(m.c[2]) * v[2];
}

math::vec3f transform_point(const matrix_t& m, const math::vec3f& p)
{
    return transform_vector(m, p) + xyz(m.c[3]);
}

math::vec3f transform_normal(const matrix_t& m, const math::vec3f& n)
{
    // Rows of the inverse transpose are the cofactors of the columns: (y×z, z×x, x×y)/det.
    const math::vec3f x = xyz(m.c[0]), y = xyz(m.c[1]), z = xyz(m.c[2]);
    const math::vec3f cx = cross(y, z), cy = cross(z, x), cz = cross(x, y);
    // det is x·(y×z), the determinant of the linear part. Example: a uniform scale by 2 gives cx =
    // (4,0,0) and det = 8, so the normal (1,0,0) becomes (0.5,0,0), keeping its direction but not
    // its length.
    const float det = dot(x, cx);
    // For a singular linear part (det 0), the cofactors are used unscaled instead of dividing by
    // zero.
    const float s = det != 0.f ? 1.f / det : 1.f;
    return (cx * n[0] + cy * n[1] + cz * n[2]) * s;
}

box_t transform_box(const matrix_t& m, const box_t& b)
{
    box_t r;
    if (b.empty())
        return r;
    // The bits of k choose min or max on each axis, visiting all eight corners. The result bounds
    // those corners, so for a rotation it can be larger than the tightest box of the original
    // shape.
    for (int k = 0; k < 8; ++k) {
        const math::vec3f corner{(k & 1) ? b.max[0] : b.min[0], (k & 2) ? b.max[1] : b.min[1], (k & 4) ? b.max[2] : b.min[2]};
        r.extend(transform_point(m, corner));
    }
    return r;
}

matrix_t translation_matrix(const math::vec3f& t)
{
    matrix_t m;
    m.c[3] = {t[0], t[1], t[2], 1.f};
    return m;
}

matrix_t lookat_matrix(const math::vec3f& eye, const math::vec3f& target, const math::vec3f& up)
{
    const math::vec3f z = normalized(eye - target);
    math::vec3f x = normalized(cross(up, z));
    // The fallback axis is x, unless z lies close to x, in which case y is used so the cross
    // product is not near zero.
    if (dot(x, x) == 0.f) // up parallel to the view: any perpendicular will do
        x = normalized(cross(std::abs(z[0]) < 0.9f ? math::vec3f{1.f, 0.f, 0.f} : math::vec3f{0.f, 1.f, 0.f}, z));
    // z and x are unit length and perpendicular, so y needs no normalising.
    const math::vec3f y = cross(z, x);
    matrix_t m;
    m.c[0] = dir4(x);
    m.c[1] = dir4(y);
    m.c[2] = dir4(z);
    m.c[3] = {eye[0], eye[1], eye[2], 1.f};
    return m;
}

matrix_t srt_matrix(const math::vec3f& scale, const math::vec3f& rotation_deg, const math::vec3f& translation)
{
    // This is π/180, converting degrees to radians.
    constexpr float deg = 0.017453292f;
    const float cx = std::cos(rotation_deg[0] * deg), sx = std::sin(rotation_deg[0] * deg);
    const float cy = std::cos(rotation_deg[1] * deg), sy = std::sin(rotation_deg[1] * deg);
    const float cz = std::cos(rotation_deg[2] * deg), sz = std::sin(rotation_deg[2] * deg);
    matrix_t rx, ry, rz;
    // The columns of the rotation about x: the y axis goes to (0, cos, sin) and the z axis to (0,
    // −sin, cos).
    rx.c[1] = {0.f, cx, sx, 0.f};
    rx.c[2] = {0.f, -sx, cx, 0.f};
    ry.c[0] = {cy, 0.f, -sy, 0.f};
    ry.c[2] = {sy, 0.f, cy, 0.f};
    rz.c[0] = {cz, sz, 0.f, 0.f};
    rz.c[1] = {-sz, cz, 0.f, 0.f};
    matrix_t s;
    s.c[0][0] = scale[0];
    s.c[1][1] = scale[1];
    s.c[2][2] = scale[2];
    // Example: with scale (2,2,2), no rotation and translation (1,0,0), the point (1,0,0) maps to
    // (3,0,0).
    return translation_matrix(translation) * rx * ry * rz * s;
}

matrix_t lerp(const matrix_t& a, const matrix_t& b, float s)
{
    matrix_t r;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r.c[j][i] = (1.f - s) * a.c[j][i] + s * b.c[j][i];
    return r;
}

} // namespace scenix
