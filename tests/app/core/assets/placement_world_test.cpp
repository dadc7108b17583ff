// A placed asset in a scene graph: its world matrix, and that of a child, against the
// placement transform T(P)·A·Rx·Ry·Rz·T(O)·S(s) worked out in double from the same draws.

#include "app/core/assets/asset_placement.h"

#include "app/core/assets/random_draws.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"
#include "app/core/document/param_access.h"
#include "app/core/scene_graph_test_support.h"

#include "scenix/factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using namespace graph_test;
namespace pk = app::placement_key;

using dvec = std::array<double, 3>;
using dmat = std::array<std::array<double, 4>, 4>; // [row][column], last row 0 0 0 1

dmat identity()
{
    dmat m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}
// A row-by-column product. With column vectors, b applies first and a after.
dmat operator*(const dmat& a, const dmat& b)
{
    dmat m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                m[r][c] += a[r][k] * b[k][c];
    return m;
}
// The offset goes in the last column, as matrix-times-column-vector needs.
dmat translation(const dvec& t)
{
    dmat m = identity();
    for (int i = 0; i < 3; ++i)
        m[i][3] = t[i];
    return m;
}
dmat scaling(double s)
{
    dmat m = identity();
    for (int i = 0; i < 3; ++i)
        m[i][i] = s;
    return m;
}
// Right-handed turn by `angle` radians about the unit axis.
dmat rotation(const dvec& u, double angle)
{
    // Rodrigues' rotation matrix. It is only correct when u has unit length.
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    dmat m = identity();
    m[0] = {c + u[0] * u[0] * t, u[0] * u[1] * t - u[2] * s, u[0] * u[2] * t + u[1] * s, 0.0};
    m[1] = {u[1] * u[0] * t + u[2] * s, c + u[1] * u[1] * t, u[1] * u[2] * t - u[0] * s, 0.0};
    m[2] = {u[2] * u[0] * t - u[1] * s, u[2] * u[1] * t + u[0] * s, c + u[2] * u[2] * t, 0.0};
    return m;
}
dvec unit(const dvec& v)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero-length v would divide by zero; align_z_to avoids calling it with one.
    return {v[0] / l, v[1] / l, v[2] / l};
}
// +Z turned into d; within about 2.56° of ±Z the turn is about +X.
dmat align_z_to(const dvec& d)
{
    // The clamp keeps acos inside its domain when d[2] drifts just past ±1.
    const double c = std::clamp(d[2], -1.0, 1.0);
    // The cross product z × d is (−d1, d0, 0), which shrinks to nothing near ±Z. For the 30° tilt
    // normal (0, −sin 30°, cos 30°), it gives axis (1, 0, 0) and an angle of 30°.
    const dvec axis = std::fabs(c) > 0.999 ? dvec{1.0, 0.0, 0.0} : unit({-d[1], d[0], 0.0});
    return rotation(axis, std::acos(c));
}
dmat as_dmat(const scenix::matrix_t& m)
{
    // matrix_t stores its columns in c[column][row]. Only the top three rows are copied; the last
    // row stays 0 0 0 1 from identity.
    dmat d = identity();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            d[r][c] = m.c[c][r];
    return d;
}

struct settings_row_t {
    const char* what;
    plexo::any_map changes;
    dvec normal; // of the surface hit
};

TEST(PlacementWorld, WorldMatricesMatchThePlacementTransform)
{
    const double tilt = 30.0 * std::numbers::pi / 180.0;
    const settings_row_t rows[] = {
        {"defaults", {}, {0, 0, 1}},
        {"positive normal on a quad tilted 30 deg", {{sp::_dir_align_, sp::_pos_normal_}}, {0, -std::sin(tilt), std::cos(tilt)}},
        {"negative Z axis", {{sp::_dir_align_, sp::_neg_z_axis_}}, {0, 0, 1}},
        {"rotations 0..360, scale 0.5..2",
         {{pk::x_rnd_rot_max, 360.f}, {pk::y_rnd_rot_max, 360.f}, {pk::z_rnd_rot_max, 360.f}, {pk::rnd_sc_min, 0.5f},
          {pk::rnd_sc_max, 2.f}},
         {0, 0, 1}},
        {"z min with bias", {{pk::z_align, sp::_min_}, {pk::z_bias, 0.7f}, {pk::x_bias, -0.3f}}, {0, 0, 1}},
    };
    const vec3f lo(-0.5f, -1.f, 0.25f), hi(1.5f, 0.5f, 2.f);
    const vec3f child_offset(0.3f, -0.2f, 0.6f);
    for (const auto& r : rows) {
        // Each settings row runs twice: once with a surface hit and once falling to the ground
        // plane.
        for (const bool on_surface : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (on_surface ? ", hit" : ", ground"));
            plexo::any_map settings = app::make_default_placement_params();
            for (const auto& [key, value] : r.changes)
                settings[key] = value;

            vorta::ray ray;
            ray.origin = vec3f(0.5f, -3.f, 9.f);
            ray.direction = vec3f(0.f, 0.6f, -0.8f);
            vorta::hit_t hit;
            hit.position = vec3f(0.f, 0.f, 0.f);
            hit.normal = vec3f(0.f, 0.f, 1.f);
            // The ground point is where the ray meets z = 0. The parameter is t = 9 / 0.8 = 11.25,
            // so y = −3 + 0.6 · 11.25 = 3.75, giving (0.5, 3.75, 0) with normal +Z.
            dvec point{0.5, -3.0 + 0.6 * 9.0 / 0.8, 0.0}, normal{0, 0, 1};
            if (on_surface) {
                hit.position = vec3f(1.f, 2.f, 0.5f);
                hit.normal = vec3f(float(r.normal[0]), float(r.normal[1]), float(r.normal[2]));
                // Only the hit case sets t. The ground case expects the ray–plane point instead of
                // hit.position.
                hit.t = 4.f;
                point = {1.0, 2.0, 0.5};
                normal = r.normal;
            }

            // The draws are taken and then the seed is reset. compute_placement therefore sees the
            // same four values, which the expected matrix uses in order: scale, then x, y and z
            // rotation.
            app::seed_random_draws(4242);
            double draw[4];
            for (double& d : draw)
                d = app::random_draw();
            app::seed_random_draws(4242);
            plexo::any_map placement;
            app::compute_placement({lo, hi}, ray, hit, settings, placement);

            const auto graph = scenix::create_scenix();
            const auto asset = add_asset(graph, path({"i"}));
            // The asset's transform params are exactly the placement that compute_placement
            // produced.
            asset->set_transform_params(graph->make_params(placement));
            const auto child = add(graph, scenix::create_transform_path_node(
                                              graph, asset->get_path(), {{sp::_name_, std::string("Leg")}},
                                              {{sp::_xform_type_, sp::_srt_},
                                               {sp::_translation_, child_offset},
                                               {sp::_rotation_, vec3f(10.f, 0.f, 0.f)},
                                               {sp::_scale_, vec3f(1.f, 1.f, 1.f)}},
                                              1, 0, 0));

            const auto value = [&](const plexo::ustring& key) {
                float v = 0.f;
                app::try_get_param(settings, key, v);
                return double(v);
            };
            // Treats each draw as a value in 0..32767 and maps it linearly onto [a, b]. A draw of
            // 0 gives a, and 32767 gives b.
            const auto between = [](double r, double a, double b) { return a + r * (b - a) / 32767.0; };
            const double s = between(draw[0], value(pk::rnd_sc_min), value(pk::rnd_sc_max));
            const double deg = std::numbers::pi / 180.0;
            const dvec angles{between(draw[1], value(pk::x_rnd_rot_min), value(pk::x_rnd_rot_max)) * deg,
                              between(draw[2], value(pk::y_rnd_rot_min), value(pk::y_rnd_rot_max)) * deg,
                              between(draw[3], value(pk::z_rnd_rot_min), value(pk::z_rnd_rot_max)) * deg};
            // Default alignment: x, y centre; z by the row (min unless changed).
            const dvec offset{-(lo[0] + hi[0]) * 0.5 * s + value(pk::x_bias), -(lo[1] + hi[1]) * 0.5 * s + value(pk::y_bias),
                              -lo[2] * s + value(pk::z_bias)};
            dvec direction{0, 0, 1};
            // The direction is +Z by default, −Z for _neg_z_axis_, and otherwise the normal, which
            // is +Z when there is no hit.
            if (r.changes.count(sp::_dir_align_))
                direction = boost::any_cast<plexo::ustring>(r.changes.at(sp::_dir_align_)) == sp::_neg_z_axis_ ? dvec{0, 0, -1}
                                                                                                               : normal;
            // Composed right to left: scale, shift by the offset, rotate about Z, then Y, then X,
            // align +Z to the direction, and finally move to the point.
            const dmat expected = translation(point) * align_z_to(direction) * rotation({1, 0, 0}, angles[0]) *
                                  rotation({0, 1, 0}, angles[1]) * rotation({0, 0, 1}, angles[2]) * translation(offset) *
                                  scaling(s);
            // The child's world matrix is the parent's world times the child's own SRT: a 10° turn
            // about X and child_offset.
            const dmat child_expected = expected * as_dmat(scenix::srt_matrix({1.f, 1.f, 1.f}, {10.f, 0.f, 0.f}, child_offset));

            const dmat got = as_dmat(asset->get_world_matrix());
            const dmat child_got = as_dmat(child->get_world_matrix());
            // Only the top three rows are compared, since the last row is fixed. The 1e-5
            // tolerance absorbs the gap between float results and these double ones.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column) {
                    EXPECT_NEAR(got[row][column], expected[row][column], 1e-5) << row << ", " << column;
                    EXPECT_NEAR(child_got[row][column], child_expected[row][column], 1e-5) << "child " << row << ", " << column;
                }
        }
    }
}

} // namespace
