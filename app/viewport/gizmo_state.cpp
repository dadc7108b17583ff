/*
 * Draws a nine-handle transform gizmo with fixed-function OpenGL and maps between image positions
 * and world space for it. Arrow, ring and cube shapes are compiled into three consecutive display
 * lists per GL context. draw places them with a per-axis rotation and lights them for display; in
 * pick mode it instead gives each handle a flat red level that decode_pick_id turns back into its
 * id. update_projection stores the camera matrices and sets scale, so project, unproject and
 * get_depth_range reflect the camera of its last call. closest_on_axis solves the line-to-line
 * nearest points that a drag uses to follow the pointer.
 */
#include "app/viewport/gizmo_state.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using dvec3 = std::array<double, 3>;

dvec3 cross(const dvec3& a, const dvec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const dvec3& a, const dvec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

dvec3 to_d(const gizmo_vec3_t& v) { return {v[0], v[1], v[2]}; }

// ---- Geometry, in gizmo units; compiled once into three display lists ----

constexpr double pi = 3.14159265358979323846;

void compile_arrow(GLUquadric* q)
{
    gluCylinder(q, 0.0, 0.0455, 0.45, 32, 2);
    glPushMatrix();
    glTranslated(0, 0, 0.45);
    gluCylinder(q, 0.0455, 0.07, 1.05, 32, 2);
    glTranslated(0, 0, 1.05);
    gluCylinder(q, 0.15, 0.0, 0.3, 32, 2);
    // The head's base faces back along the shaft.
    glPushMatrix();
    // gluDisk lies in the z = 0 plane facing +z; the half turn about x makes it face -z.
    glRotated(180, 1, 0, 0);
    gluDisk(q, 0.0, 0.15, 32, 2);
    glPopMatrix();
    glPopMatrix();
}

// A torus around the z axis with centre-line radius 0.7 and tube radius 0.07, made of 64 quad
// strips around the ring with 16 segments each around the tube. The y coordinate uses -sin(u), so
// u runs the other way round, and the strips' winding changes with it.
void compile_ring()
{
    constexpr double major = 0.7, tube = 0.07;
    for (int i = 0; i < 64; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 16; ++j) {
            // j % 16 makes the last step (j = 16) reuse v = 0 exactly, which closes the tube
            // without a rounding gap.
            const double v = (j % 16) * 2 * pi / 16;
            for (int k = 0; k < 2; ++k) {
                // k = 0 and 1 give the strip's two edges, at segments i and i + 1.
                const double u = (i + k) * 2 * pi / 64;
                const double r = major + tube * std::cos(v);
                glNormal3d(std::cos(v) * std::cos(u), -std::cos(v) * std::sin(u), std::sin(v));
                glVertex3d(r * std::cos(u), -r * std::sin(u), tube * std::sin(v));
            }
        }
        glEnd();
    }
}

// An axis-aligned cube of edge 0.3 centred on the origin. Each face's corners run
// counter-clockwise seen from outside, and each face has a matching normal.
void compile_cube()
{
    constexpr double h = 0.15;
    static const int faces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}};
    static const int normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
        glNormal3i(normals[f][0], normals[f][1], normals[f][2]);
        for (const auto& c : faces[f])
            glVertex3d(c[0] * h, c[1] * h, c[2] * h);
    }
    glEnd();
}

// Built in the current context and kept while it lasts. The program has one viewport
// context, but a canvas made after another one went (a new window) gets a context without
// them, which glIsList tells.
GLuint gizmo_lists()
{
    // One static base serves the whole process. When the current context does not know it,
    // glIsList is false and the lists are built again.
    static GLuint base = 0;
    if (base && glIsList(base))
        return base;
    // Three consecutive names: base for the arrow, base + 1 for the ring, base + 2 for the cube. A
    // result of 0 means none could be made, and draw then skips the gizmo.
    base = glGenLists(3);
    if (!base)
        return 0;
    // The quadric is only needed while compiling; the lists keep the geometry after it is deleted.
    GLUquadric* q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    glNewList(base, GL_COMPILE);
    compile_arrow(q);
    glEndList();
    glNewList(base + 1, GL_COMPILE);
    compile_ring();
    glEndList();
    glNewList(base + 2, GL_COMPILE);
    compile_cube();
    glEndList();
    gluDeleteQuadric(q);
    return base;
}

// A handle group's base id (0, 1, 2 for x, y, z) and its lit diffuse colour.
struct handle_look_t {
    int id;
    float diffuse[3];
};
constexpr handle_look_t x_colour{0, {1.0f, 0.5f, 0.3f}}, y_colour{1, {0.3f, 1.0f, 0.5f}},
    z_colour{2, {0.3f, 0.5f, 1.0f}};

// In pick mode the id goes into red only, flat and unlit: id 0 gives red 16 and id 9 gives 160.
// Otherwise the diffuse material turns yellow when this id is the hovered one. The three cubes
// share id 9, so they light up together.
void set_handle_colour(int id, const float diffuse[3], int hovered, bool pick)
{
    if (pick) {
        // id = r / 16 - 1 (green and blue stay 0 for every handle id in use).
        glColor3ub(GLubyte((id + 1) * 16), 0, 0);
        return;
    }
    const float hover[4] = {1.0f, 1.0f, 0.3f, 1.0f};
    const float colour[4] = {diffuse[0], diffuse[1], diffuse[2], 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, id == hovered ? hover : colour);
}

// The rows of the basis's inverse as the columns of a GL matrix (its inverse transpose).
gl_matrix_t inverse_basis_matrix(const std::array<gizmo_vec3_t, 3>& rows)
{
    const dvec3 r0 = to_d(rows[0]), r1 = to_d(rows[1]), r2 = to_d(rows[2]);
    const double det = dot(r0, cross(r1, r2));
    // A singular orientation (zero determinant) falls back to the identity.
    if (det == 0)
        return make_gl_matrix_from_axes({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0});
    // inverse = adjugate / det; the adjugate's columns are the cross products below.
    const dvec3 c0 = cross(r1, r2), c1 = cross(r2, r0), c2 = cross(r0, r1);
    // Row i of the inverse is component i of c0, c1 and c2 divided by det; passing the rows as
    // axes makes them GL columns. For rows diag(2, 1, 1): det is 2, c0 = (1, 0, 0), c1 = (0, 2,
    // 0), c2 = (0, 0, 2), so the matrix is diag(0.5, 1, 1).
    auto row = [&](int i) {
        return gizmo_vec3_t{float(c0[i] / det), float(c1[i] / det), float(c2[i] / det), 0};
    };
    return make_gl_matrix_from_axes(row(0), row(1), row(2));
}

} // namespace

// Assigns a default-constructed state: centre at the origin, scale 1, identity orientation and
// matrices, nothing hovered.
void init_gizmo_state(gizmo_state_t& state) { state = gizmo_state_t{}; }

// Inverts the pick encoding: the high nibble of red ORed with green and with blue shifted up, less
// one. Red 16 with green and blue at 0 gives 0; black gives -1.
int decode_pick_id(unsigned char r, unsigned char g, unsigned char b)
{
    return (((r >> 4) & 15) | g | (b << 4)) - 1;
}

// Column-major, so x, y and z fill columns 0 to 2 (their fourth lanes are ignored) and the last
// column is (0, 0, 0, 1).
gl_matrix_t make_gl_matrix_from_axes(const gizmo_vec3_t& x, const gizmo_vec3_t& y, const gizmo_vec3_t& z)
{
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, 0, 0, 0, 1};
}

// Column-major indexing is m[4 * column + row], so r[row] is that row of the matrix times the
// vector.
std::array<double, 4> transform_point(const double m[16], double x, double y, double z, double w)
{
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
    return r;
}

// The eye-space z of the centre decides visibility: the camera looks down -z, so only negative z
// is in front. f, a tenth of that distance, is projected along each world axis. The longest of the
// three screen lengths, m in pixels, fixes world units per pixel as f / m. Example: centre 10
// units ahead, so f = 1; m = 100 pixels and pixel_scale 1 give scale 0.5, so one gizmo unit spans
// about 50 pixels.
bool gizmo_state_t::update_projection(const double view[16], const double proj[16], const int viewport[4],
                                      float pixel_scale)
{
    // The matrices are kept even when the function returns false, so project and unproject follow
    // the latest camera.
    std::copy(view, view + 16, modelview.begin());
    std::copy(proj, proj + 16, projection.begin());
    const double z = transform_point(view, center[0], center[1], center[2], 1)[2];
    if (!(z < 0)) {
        scale = 1;
        return false;
    }
    const double f = -0.1 * z;
    const GLint vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    double p[4][3];
    const double offsets[4][3] = {{0, 0, 0}, {f, 0, 0}, {0, f, 0}, {0, 0, f}};
    for (int i = 0; i < 4; ++i)
        gluProject(center[0] + offsets[i][0], center[1] + offsets[i][1], center[2] + offsets[i][2], view, proj, vp,
                   &p[i][0], &p[i][1], &p[i][2]);
    // Only the centre's projection is tested. A centre off screen returns false and leaves scale
    // as it was.
    if (p[0][0] < vp[0] || p[0][0] > vp[0] + vp[2] || p[0][1] < vp[1] || p[0][1] > vp[1] + vp[3])
        return false;
    double m = 0;
    for (int i = 1; i < 4; ++i)
        m = std::max(m, std::hypot(p[i][0] - p[0][0], p[i][1] - p[0][1]));
    // m is 0 when all three offsets land on the centre's screen position; scale then falls back to
    // 1.
    scale = m > 0 ? pixel_scale * 50 * f / m : 1;
    return true;
}

// Brackets the gizmo between eye distance -z minus and plus 2 x scale: a centre 10 ahead with
// scale 0.5 gives 9 and 11. The clamp keeps both planes positive when the camera is within that
// reach. The float casts round both to single precision.
void gizmo_state_t::get_depth_range(const double view[16], double& near_plane, double& far_plane) const
{
    const double z = transform_point(view, center[0], center[1], center[2], 1)[2];
    near_plane = float(std::max(-z - 2 * scale, 1e-9));
    far_plane = float(std::max(2 * scale - z, 1e-9));
}

// A 0..1 viewport makes gluProject return image fractions directly; y is flipped so that 0 is the
// top row.
gizmo_vec2_t gizmo_state_t::project(const gizmo_vec3_t& world) const
{
    const GLint vp[4] = {0, 0, 1, 1};
    double x = 0, y = 0, z = 0;
    gluProject(world[0], world[1], world[2], modelview.data(), projection.data(), vp, &x, &y, &z);
    return {float(x), float(1 - y)};
}

gizmo_vec3_t gizmo_state_t::unproject(const gizmo_vec2_t& normalised) const
{
    const GLint vp[4] = {0, 0, 1, 1};
    double x = 0, y = 0, z = 0;
    // Window depth 0 puts the result on the near plane; the fourth lane is 0.
    gluUnProject(normalised[0], 1 - normalised[1], 0, modelview.data(), projection.data(), vp, &x, &y, &z);
    return {float(x), float(y), float(z), 0};
}

// Writes centre + s a + w (a x d) = origin + t d as a 3 x 3 system; the determinant vanishes
// exactly when a and d are parallel. Example: centre at the origin, axis (1, 0, 0), ray origin (2,
// 1, 5), direction (0, 0, -1). Then a x d = (0, 1, 0), giving s = 2, t = 5 and w = 1. s is in
// units of `axis`, t in units of `direction`.
bool gizmo_state_t::closest_on_axis(const gizmo_vec3_t& axis, const gizmo_vec3_t& origin,
                                    const gizmo_vec3_t& direction, float& s, float& t) const
{
    // Columns a, -d, a x d; solve for (s, t, w) by Cramer's rule.
    const dvec3 a = to_d(axis), d = to_d(direction);
    const dvec3 c0 = a, c1{-d[0], -d[1], -d[2]}, c2 = cross(a, d);
    const dvec3 rhs{double(origin[0]) - center[0], double(origin[1]) - center[1], double(origin[2]) - center[2]};
    const double det = dot(c0, cross(c1, c2));
    if (det == 0)
        return false;
    // dot(rhs, c1 x c2) and dot(c0, rhs x c2) are the determinants with rhs in place of the first
    // and of the second column.
    s = float(dot(rhs, cross(c1, c2)) / det);
    t = float(dot(c0, cross(rhs, c2)) / det);
    return true;
}

// An attribute push and a modelview push wrap everything, so the caller's GL state comes back
// unchanged, including on the early return when no display lists exist.
void gizmo_state_t::draw(bool pick) const
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const GLuint lists = gizmo_lists();
    if (!lists) {
        glPopMatrix();
        glPopAttrib();
        return;
    }
    // The arrows use world axes; the rings and cubes are drawn through this matrix, the inverse
    // transpose of `orientation`.
    const gl_matrix_t basis = inverse_basis_matrix(orientation);

    // Translate, then scale: the geometry is in gizmo units, and `scale` turns them into world
    // units about the centre.
    glTranslated(center[0], center[1], center[2]);
    const float s = float(scale);
    glScalef(s, s, s);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Unlit flat shading lets each handle's pick colour reach the framebuffer unchanged for
    // decode_pick_id.
    if (pick) {
        glDisable(GL_LIGHTING);
        glDisable(GL_NORMALIZE);
        glShadeModel(GL_FLAT);
    } else {
        glEnable(GL_LIGHTING);
        // GL_NORMALIZE restores unit normals after glScalef and the basis matrix change their
        // length.
        glEnable(GL_NORMALIZE);
        glShadeModel(GL_SMOOTH);
        const float ambient[4] = {0, 0, 0, 1}, specular[4] = {1, 1, 1, 1};
        glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT, GL_SHININESS, 30);
        // A light from the viewer: its position is taken in eye space.
        glPushMatrix();
        glLoadIdentity();
        const float position[4] = {0, 0, 1, 0}, diffuse[4] = {1, 1, 1, 1}, light_ambient[4] = {0.1f, 0.1f, 0.1f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
        glEnable(GL_LIGHT0);
        glPopMatrix();
    }
    const float white[3] = {1, 1, 1};
    struct group_t {
        handle_look_t look;
        double angle, ax, ay, az;
    };
    // Each rotation turns the z-aligned shapes onto one axis: 90 degrees about y takes +z to +x,
    // -90 about x takes +z to +y, and z needs none.
    const group_t groups[3] = {{x_colour, 90, 0, 1, 0}, {y_colour, -90, 1, 0, 0}, {z_colour, 0, 0, 0, 1}};
    for (const group_t& g : groups) {
        glPushMatrix();
        glRotated(g.angle, g.ax, g.ay, g.az);
        set_handle_colour(g.look.id, g.look.diffuse, hovered, pick);
        glCallList(lists);
        glPopMatrix();
        glPushMatrix();
        glMultMatrixd(basis.data());
        glRotated(g.angle, g.ax, g.ay, g.az);
        // Rings take ids 3 to 5, the base id plus 3.
        set_handle_colour(g.look.id + 3, g.look.diffuse, hovered, pick);
        glCallList(lists + 1);
        // 1.95 along the rotated z places the cube just past the arrow tip at 1.8.
        glTranslated(0, 0, 1.95);
        set_handle_colour(9, white, hovered, pick);
        glCallList(lists + 2);
        glPopMatrix();
    }
    glPopMatrix();
    glPopAttrib();
}

} // namespace app
