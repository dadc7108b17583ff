#pragma once

// The transform handle at the centre of the selection, shared by the main window, the
// canvas and a gizmo drag: three arrows (move along world x, y, z), three rings (rotate about
// them) and three cubes at the arrow ends (uniform scale). It keeps its own copy of the camera
// matrices so that it keeps a constant size on screen and converts between image and world.
//
// Handle ids: 0..2 the x, y, z arrows, 3..5 the x, y, z rings, 9 the cubes; -1 none.

#include <array>

namespace app {

using gizmo_vec2_t = std::array<float, 2>;
using gizmo_vec3_t = std::array<float, 4>; // the fourth lane is unused
using gl_matrix_t = std::array<double, 16>; // OpenGL column-major

struct gizmo_state_t {
    gizmo_vec3_t center{0, 0, 0, 0}; // world position
    double scale = 1.0;              // world units per gizmo unit
    std::array<gizmo_vec3_t, 3> orientation{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    int hovered = -1; // the handle under the pointer or being dragged
    gl_matrix_t modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gl_matrix_t projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Stores the matrices and sizes the handle to 50 x pixel_scale pixels along its longest
    // screen axis. False (handle not to be shown) when the centre is on or behind the camera
    // plane (scale becomes 1) or projects outside the viewport (scale kept).
    // viewport: x, y, width, height in window pixels.
    bool update_projection(const double view[16], const double projection[16], const int viewport[4],
                           float pixel_scale);

    // Near and far planes that enclose the handle, never below 1e-9.
    void get_depth_range(const double view[16], double& near_plane, double& far_plane) const;

    // Draws with the current GL matrices: lit colours, or flat pick colours when `pick`.
    void draw(bool pick) const;

    // World point to the image position (fractions, y from the top) and back onto the near plane.
    gizmo_vec2_t project(const gizmo_vec3_t& world) const;
    gizmo_vec3_t unproject(const gizmo_vec2_t& normalised) const;

    // Parameters s (along centre + s axis) and t (along the ray) of the mutually closest points;
    // false, outputs untouched, when the ray is parallel to the axis.
    bool closest_on_axis(const gizmo_vec3_t& axis, const gizmo_vec3_t& origin, const gizmo_vec3_t& direction,
                         float& s, float& t) const;
};

// A fresh handle at the origin.
void init_gizmo_state(gizmo_state_t& state);

// The handle id of a pick colour; the cleared black background gives -1.
int decode_pick_id(unsigned char r, unsigned char g, unsigned char b);

// A GL matrix whose first three columns are the axes, without translation.
gl_matrix_t make_gl_matrix_from_axes(const gizmo_vec3_t& x, const gizmo_vec3_t& y, const gizmo_vec3_t& z);

// m x (x, y, z, w).
std::array<double, 4> transform_point(const double m[16], double x, double y, double z, double w);

} // namespace app
