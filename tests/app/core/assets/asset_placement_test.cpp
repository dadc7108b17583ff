/*
 * Checks app::compute_placement, which turns an asset's bounds, a pick ray, its hit and a settings
 * map into scale, rotation and translation entries. It also checks app::rotation_between and the
 * seeded random draws that the placement consumes. Each table case rebuilds one matrix from the
 * output with scenix::srt_matrix. It then compares where a local point and the local +X and +Z
 * axes land. Random draws are global state, so tests that check drawn values reseed with
 * app::seed_random_draws just before the call. The draw test also relies on compute_placement
 * taking a fixed number of draws in a fixed order.
 */
#include "app/core/assets/asset_placement.h"

#include "app/core/assets/random_draws.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"

#include "scenix/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

namespace sp = scenix::params;
namespace pk = app::placement_key;
using scenix::math::vec3f;

// Used by the clamping test as a non-finite bias.
constexpr float inf = std::numeric_limits<float>::infinity();
// Two degrees in radians (the factor is pi / 180), for the tilted-surface rows.
const float deg2 = 2.f * 0.017453292f;

vorta::ray ray_of(const vec3f& origin, const vec3f& direction)
{
    vorta::ray r;
    r.origin = origin;
    r.direction = direction;
    return r;
}

// A hit at position with normal, whose t is set to a positive distance; miss() leaves t at its
// default.
vorta::hit_t hit_at(const vec3f& position, const vec3f& normal)
{
    vorta::hit_t h;
    h.position = position;
    h.normal = normal;
    h.t = 3.f;
    return h;
}

// Differs from hit_at in not setting t, and the rows that use it expect the fallback placements:
// the ground point along the ray, the world origin, or a direction taken from the ray.
vorta::hit_t miss()
{
    vorta::hit_t h;
    h.position = vec3f(0.f, 0.f, 0.f);
    h.normal = vec3f(0.f, 0.f, 1.f);
    return h;
}

// The default settings with the given entries replaced; random ranges stay 0 … 0.
plexo::any_map defaults_with(const plexo::any_map& changes)
{
    plexo::any_map settings = app::make_default_placement_params();
    for (const auto& [key, value] : changes)
        settings[key] = value;
    return settings;
}

// Rebuilds the placement as one matrix. at throws std::out_of_range if any of the three keys is
// absent, and any_cast throws if one is not a vec3f.
scenix::matrix_t placed_matrix(const plexo::any_map& params)
{
    return scenix::srt_matrix(boost::any_cast<vec3f>(params.at(sp::_scale_)), boost::any_cast<vec3f>(params.at(sp::_rotation_)),
                              boost::any_cast<vec3f>(params.at(sp::_translation_)));
}

// Compares one component at a time and tags each failure with what and the index.
void expect_near(const vec3f& got, const vec3f& want, float tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

// Two units wide and deep, two tall, resting on z = 1. Its max corner (1, 1, 3) gives the x max
// and z max used by the alignment row.
const scenix::box_t unit_box{vec3f(-1.f, -1.f, 1.f), vec3f(1.f, 1.f, 3.f)}; // bottom centre (0, 0, 1)

// One table case: local is checked as a point against world, and the two axis fields are checked
// as unit directions after the transform, so scaling never affects the axis checks.
struct row_t {
    const char* what;
    plexo::any_map settings;
    vorta::ray ray;
    vorta::hit_t hit;
    vec3f local;      // a point of the asset …
    vec3f world;      // … and where it must land
    vec3f local_z_to; // where the asset's +Z axis points
    vec3f local_x_to; // where its +X axis points
};

TEST(AssetPlacement, EdgeCases)
{
    // bottom is unit_box's bottom centre, the point that lands on the hit or ground point under
    // default alignment.
    const vec3f down(0.f, 0.f, -1.f), bottom(0.f, 0.f, 1.f), up(0.f, 0.f, 1.f), x(1.f, 0.f, 0.f);
    // Worked slanted case: from (0, 0, 10) along (0, 0.6, -0.8), z reaches 0 at t = 10 / 0.8 =
    // 12.5, so y = 0.6 * 12.5 = 7.5. In the bias row the bottom at local z = 1 with scale 2 lands
    // at 3 + 0.5 = 3.5, not 3 + 1. In the alignment row, local (1, 0, 3) is unit_box's x max, y
    // pivot and z max, so it lands exactly on the hit.
    const row_t rows[] = {
        {"defaults: the box's bottom centre on the hit", defaults_with({}), ray_of({0, 0, 9}, down),
         hit_at({4.f, -2.f, 0.5f}, up), bottom, {4.f, -2.f, 0.5f}, up, x},
        {"no hit, looking down: where the ray meets z = 0", defaults_with({}), ray_of({2, 3, 10}, down), miss(), bottom,
         {2.f, 3.f, 0.f}, up, x},
        {"no hit, slanted ray from (0,0,10)", defaults_with({}), ray_of({0, 0, 10}, {0.f, 0.6f, -0.8f}), miss(), bottom,
         {0.f, 7.5f, 0.f}, up, x},
        {"no hit, nearly horizontal ray: world origin", defaults_with({}), ray_of({5, 5, 1}, {1.f, 0.f, 0.0001f}), miss(),
         bottom, {0.f, 0.f, 0.f}, up, x},
        {"no hit, ground behind the camera: world origin", defaults_with({}), ray_of({5, 5, 1}, {0.f, 0.6f, 0.8f}), miss(),
         bottom, {0.f, 0.f, 0.f}, up, x},
        {"no hit, normal, ray downward: +Z", defaults_with({{sp::_dir_align_, sp::_normal_}}), ray_of({0, 0, 4}, down),
         miss(), bottom, {0.f, 0.f, 0.f}, up, x},
        {"no hit, normal, ray upward: -Z", defaults_with({{sp::_dir_align_, sp::_normal_}}), ray_of({0, 0, -4}, up),
         miss(), bottom, {0.f, 0.f, 0.f}, {0.f, 0.f, -1.f}, x},
        {"hit, normal facing away from the ray is reversed", defaults_with({{sp::_dir_align_, sp::_normal_}}),
         ray_of({0, 0, -4}, up), hit_at({0.f, 0.f, 0.f}, up), bottom, {0.f, 0.f, 0.f}, {0.f, 0.f, -1.f}, x},
        {"negative Z axis: a half turn about +X", defaults_with({{sp::_dir_align_, sp::_neg_z_axis_}}),
         ray_of({0, 0, 4}, down), hit_at({1.f, 1.f, 0.f}, up), bottom, {1.f, 1.f, 0.f}, {0.f, 0.f, -1.f}, x},
        {"positive Z axis leaves it upright", defaults_with({{sp::_dir_align_, sp::_pos_z_axis_}}),
         ray_of({0, 0, 4}, down), hit_at({1.f, 1.f, 0.f}, {0.f, 1.f, 0.f}), bottom, {1.f, 1.f, 0.f}, up, x},
        {"wall with normal +X: a quarter turn about +Y", defaults_with({{sp::_dir_align_, sp::_pos_normal_}}),
         ray_of({9, 0, 0}, {-1.f, 0.f, 0.f}), hit_at({2.f, 0.f, 1.f}, x), bottom, {2.f, 0.f, 1.f}, x, {0.f, 0.f, -1.f}},
        {"negative normal", defaults_with({{sp::_dir_align_, sp::_neg_normal_}}), ray_of({9, 0, 0}, {-1.f, 0.f, 0.f}),
         hit_at({2.f, 0.f, 1.f}, x), bottom, {2.f, 0.f, 1.f}, {-1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}},
        {"axis directions", defaults_with({{sp::_dir_align_, sp::_neg_y_axis_}}), ray_of({0, 0, 4}, down),
         hit_at({0.f, 0.f, 0.f}, up), bottom, {0.f, 0.f, 0.f}, {0.f, -1.f, 0.f}, x},
        {"surface tilted 2 deg towards -Y: 2 deg about +X", defaults_with({{sp::_dir_align_, sp::_pos_normal_}}),
         ray_of({0, 0, 4}, down), hit_at({0.f, 0.f, 0.f}, {0.f, -std::sin(deg2), std::cos(deg2)}), bottom,
         {0.f, 0.f, 0.f}, {0.f, -std::sin(deg2), std::cos(deg2)}, x},
        {"surface tilted 2 deg towards +X: still 2 deg about +X", defaults_with({{sp::_dir_align_, sp::_pos_normal_}}),
         ray_of({0, 0, 4}, down), hit_at({0.f, 0.f, 0.f}, {std::sin(deg2), 0.f, std::cos(deg2)}), bottom,
         {0.f, 0.f, 0.f}, {0.f, -std::sin(deg2), std::cos(deg2)}, x},
        {"z min, bias 0.5, scale 2: the bias is not scaled",
         defaults_with({{pk::z_bias, 0.5f}, {pk::rnd_sc_min, 2.f}, {pk::rnd_sc_max, 2.f}}), ray_of({0, 0, 4}, down),
         hit_at({1.f, 2.f, 3.f}, up), bottom, {1.f, 2.f, 3.5f}, up, x},
        {"max and pivot alignment", defaults_with({{pk::x_align, sp::_max_}, {pk::y_align, sp::_pivot_}, {pk::z_align, sp::_max_}}),
         ray_of({0, 0, 4}, down), hit_at({0.f, 0.f, 0.f}, up), {1.f, 0.f, 3.f}, {0.f, 0.f, 0.f}, up, x},
        {"an empty box places the pivot plus bias", defaults_with({{pk::x_bias, 0.25f}}), ray_of({0, 0, 4}, down),
         hit_at({1.f, 1.f, 1.f}, up), {0.f, 0.f, 0.f}, {1.25f, 1.f, 1.f}, up, x},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        // The row whose description contains "empty box" gets a default box_t; renaming that row
        // silently switches it to unit_box.
        const bool empty_box = std::string(r.what).find("empty box") != std::string::npos;
        // Starts with an unrelated entry, so the size check below shows that compute_placement
        // replaces the map's contents rather than adding to them.
        plexo::any_map out{{plexo::ustring("stale"), 1}};
        app::compute_placement(empty_box ? scenix::box_t{} : unit_box, r.ray, r.hit, r.settings, out);
        // Exactly the transform type plus scale, rotation and translation.
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(boost::any_cast<plexo::ustring>(out.at(sp::_xform_type_)), sp::_srt_);
        const scenix::matrix_t m = placed_matrix(out);
        expect_near(scenix::transform_point(m, r.local), r.world, 1e-5f, "point");
        // Normalises the transformed axis so that a scaled placement still compares to unit
        // directions; a zero-length vector would give NaN and fail.
        const auto unit = [](const vec3f& v) {
            const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            return vec3f(v[0] / l, v[1] / l, v[2] / l);
        };
        expect_near(unit(scenix::transform_vector(m, {0.f, 0.f, 1.f})), r.local_z_to, 1e-5f, "+Z axis");
        expect_near(unit(scenix::transform_vector(m, {1.f, 0.f, 0.f})), r.local_x_to, 1e-5f, "+X axis");
    }
}

TEST(AssetPlacement, EmptySettingsUseThePivotAndSmallRotations)
{
    // Three seeds, so the rotation bounds are checked against more than one set of draws.
    for (unsigned seed : {1u, 2u, 3u}) {
        app::seed_random_draws(seed);
        plexo::any_map out;
        // Passes an empty settings map rather than the defaults. The pivot, the local origin, then
        // lands on the hit at (3, 4, 5) instead of the bottom centre, and scale is 1.
        app::compute_placement(unit_box, ray_of({0, 0, 4}, {0, 0, -1}), hit_at({3.f, 4.f, 5.f}, {0, 0, 1}), {}, out);
        const vec3f rotation = boost::any_cast<vec3f>(out.at(sp::_rotation_));
        expect_near(boost::any_cast<vec3f>(out.at(sp::_translation_)), {3.f, 4.f, 5.f}, 1e-6f, "pivot on the point");
        expect_near(boost::any_cast<vec3f>(out.at(sp::_scale_)), {1.f, 1.f, 1.f}, 1e-6f, "scale");
        // Each rotation component must stay within 0 … 1, with a small tolerance, whatever was
        // drawn.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(rotation[i], -1e-4f);
            EXPECT_LE(rotation[i], 1.f + 1e-4f);
        }
    }
}

TEST(AssetPlacement, DrawsFourValuesInTheOrderScaleXYZ)
{
    // Reversed and equal limits: still one draw each, the value between the two limits.
    const plexo::any_map settings = defaults_with({{pk::rnd_sc_min, 3.f}, {pk::rnd_sc_max, 2.f},
                                                   {pk::x_rnd_rot_min, 10.f}, {pk::x_rnd_rot_max, 10.f},
                                                   {pk::z_rnd_rot_min, 0.f}, {pk::z_rnd_rot_max, 40.f}});
    // Records five draws after seed 99, then reseeds so the placement consumes the same sequence;
    // the fifth recorded draw shows how many draws the call took.
    app::seed_random_draws(99);
    int draws[5];
    for (int& d : draws)
        d = app::random_draw();
    app::seed_random_draws(99);
    plexo::any_map out;
    app::compute_placement(unit_box, ray_of({0, 0, 4}, {0, 0, -1}), hit_at({0, 0, 0}, {0, 0, 1}), settings, out);
    // The next draw equals draws[4] only if the call consumed exactly draws[0] to draws[3].
    EXPECT_EQ(app::random_draw(), draws[4]) << "exactly four draws per call";

    // Scale comes from the first draw as min + draw * (max - min) / 32767, with min 3 and max 2. A
    // draw of 0 gives 3 and 32767 gives 2, so reversed limits still stay between them.
    const float scale = (float(draws[0]) * (2.f - 3.f)) / 32767.f + 3.f;
    EXPECT_FLOAT_EQ(boost::any_cast<vec3f>(out.at(sp::_scale_))[0], scale);
    EXPECT_GE(scale, 2.f);
    EXPECT_LE(scale, 3.f);
    const vec3f rotation = boost::any_cast<vec3f>(out.at(sp::_rotation_));
    // Equal limits of 10 … 10 give 10 whatever the second draw is.
    EXPECT_NEAR(rotation[0], 10.f, 1e-4f);
    // The fourth draw maps 0 … 32767 onto 0 … 40 for Z, which fixes the draw order as scale, X, Y,
    // Z.
    EXPECT_NEAR(rotation[2], (float(draws[3]) * 40.f) / 32767.f, 1e-3f);
}

TEST(AssetPlacement, DocumentValuesAreClampedAndNonFiniteOnesMissing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A zero scale range, non-finite biases, and a rotation range beyond a full turn.
    plexo::any_map settings = defaults_with({{pk::rnd_sc_min, 0.f}, {pk::rnd_sc_max, 0.f}, {pk::x_bias, nan},
                                             {pk::y_bias, inf}, {pk::z_rnd_rot_max, 500.f}, {pk::z_rnd_rot_min, 500.f}});
    plexo::any_map out;
    app::compute_placement(unit_box, ray_of({0, 0, 4}, {0, 0, -1}), hit_at({0, 0, 0}, {0, 0, 1}), settings, out);
    // compute_placement clamps on its own, without sanitize_placement_settings having run first.
    EXPECT_FLOAT_EQ(boost::any_cast<vec3f>(out.at(sp::_scale_))[0], 0.001f) << "a zero scale is clamped";
    const vec3f t = boost::any_cast<vec3f>(out.at(sp::_translation_));
    // Neither the NaN nor the infinite bias may reach the translation.
    EXPECT_TRUE(std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]));

    // Sanitizing drops non-finite entries instead of clamping them, and clamps the other entries
    // in place.
    app::sanitize_placement_settings(settings);
    EXPECT_EQ(settings.count(pk::x_bias), 0u);
    EXPECT_EQ(settings.count(pk::y_bias), 0u);
    EXPECT_EQ(boost::any_cast<float>(settings.at(pk::rnd_sc_min)), 0.001f);
    // 500 degrees is clamped to a full turn.
    EXPECT_EQ(boost::any_cast<float>(settings.at(pk::z_rnd_rot_max)), 360.f);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(settings.at(pk::z_align)), sp::_min_) << "other keys untouched";
}

TEST(RotationBetween, TurnsOneDirectionIntoAnother)
{
    // The image of a point under the rotation matrix.
    const auto image = [](const scenix::matrix_t& m, const vec3f& v) { return scenix::transform_point(m, v); };
    // +Z to -Z: a half turn about +X (Y goes to -Y, X stays).
    const auto flip = app::rotation_between({0, 0, 1}, {0, 0, -1});
    expect_near(image(flip, {0, 0, 1}), {0, 0, -1}, 1e-6f, "z");
    expect_near(image(flip, {0, 1, 0}), {0, -1, 0}, 1e-6f, "y");
    expect_near(image(flip, {1, 0, 0}), {1, 0, 0}, 1e-6f, "x");
    // +Z to +Z: the identity.
    expect_near(image(app::rotation_between({0, 0, 1}, {0, 0, 1}), {1, 0, 0}), {1, 0, 0}, 1e-6f, "identity");
    // A general pair: the axis is their cross product.
    const float h = std::sqrt(0.5f);
    // (1, 0, 0) × (0, h, h) = (0, -h, h), so (0, h, -h) lies on the rotation axis and must map to
    // itself.
    const auto turn = app::rotation_between({1, 0, 0}, {0, h, h});
    expect_near(image(turn, {1, 0, 0}), {0, h, h}, 1e-5f, "general");
    expect_near(image(turn, {0, h, -h}), {0, h, -h}, 1e-5f, "the axis stays");
}

TEST(RandomDraws, StayInRangeAndRepeatAfterTheSameSeed)
{
    app::seed_random_draws(12345);
    std::vector<int> first;
    // Starts the extremes at opposite ends so that the first draw sets both.
    int lowest = app::random_draw_max, highest = 0;
    // Enough draws for both ends of 0 … 32767 to appear.
    for (int i = 0; i < 200000; ++i) {
        const int v = app::random_draw();
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        if (i < 16)
            first.push_back(v);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767) << "the whole range is reached, and not more";
    // Reseeding with the same value must repeat the first sixteen draws exactly.
    app::seed_random_draws(12345);
    for (int v : first)
        EXPECT_EQ(app::random_draw(), v);
    // A neighbouring seed must give a different sequence.
    app::seed_random_draws(12346);
    std::vector<int> other;
    for (int i = 0; i < 16; ++i)
        other.push_back(app::random_draw());
    EXPECT_NE(other, first);
}

} // namespace
