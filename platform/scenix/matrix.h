#pragma once

// Affine transforms as four columns of four floats (x axis, y axis, z axis, translation):
// Embree's column-major 4x4 layout. A point p maps to x·p.x + y·p.y + z·p.z + t.

#include "scenix/export.h"
#include "scenix/vec.h"

#include <limits>

namespace scenix {

struct matrix_t {
    math::vec4f c[4]{{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}, {0.f, 0.f, 0.f, 1.f}};

    friend bool operator==(const matrix_t& a, const matrix_t& b)
    {
        return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
    }
    friend bool operator<(const matrix_t& a, const matrix_t& b)
    {
        for (int i = 0; i < 4; ++i) {
            if (a.c[i] < b.c[i])
                return true;
            if (b.c[i] < a.c[i])
                return false;
        }
        return false;
    }
};

// An axis-aligned box; the empty box has min > max.
struct box_t {
    math::vec3f min{std::numeric_limits<float>::infinity()};
    math::vec3f max{-std::numeric_limits<float>::infinity()};

    bool empty() const { return min[0] > max[0] || min[1] > max[1] || min[2] > max[2]; }
    void extend(const math::vec3f& p);
    void extend(const box_t& b);
};

SCENIX_API matrix_t operator*(const matrix_t& a, const matrix_t& b); // a after b
SCENIX_API math::vec3f transform_point(const matrix_t& m, const math::vec3f& p);
SCENIX_API math::vec3f transform_vector(const matrix_t& m, const math::vec3f& v);
// The transform of a normal: the inverse transpose of the linear part, not normalised.
SCENIX_API math::vec3f transform_normal(const matrix_t& m, const math::vec3f& n);
SCENIX_API box_t transform_box(const matrix_t& m, const box_t& b);

SCENIX_API matrix_t translation_matrix(const math::vec3f& t);
// Camera-style placement: local −z looks from eye at target, local y leans towards up.
SCENIX_API matrix_t lookat_matrix(const math::vec3f& eye, const math::vec3f& target, const math::vec3f& up);
// Translation · Rx · Ry · Rz · Scale (column vectors: the scale acts first, then the
// rotation about z, y, x), rotation angles in degrees.
SCENIX_API matrix_t srt_matrix(const math::vec3f& scale, const math::vec3f& rotation_deg, const math::vec3f& translation);
// Component-wise blend (1 − s)·a + s·b.
SCENIX_API matrix_t lerp(const matrix_t& a, const matrix_t& b, float s);

inline void box_t::extend(const math::vec3f& p)
{
    for (int i = 0; i < 3; ++i) {
        if (p[i] < min[i])
            min[i] = p[i];
        if (p[i] > max[i])
            max[i] = p[i];
    }
}

inline void box_t::extend(const box_t& b)
{
    if (b.empty())
        return;
    extend(b.min);
    extend(b.max);
}

} // namespace scenix
