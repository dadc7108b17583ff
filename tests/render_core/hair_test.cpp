// Hair curves: the curve-type table, building a hair node's arrays into an Embree curve
// geometry, hits and their records, the size line and the builds that make nothing.

#include "hair_fixtures.h"

#include "shapes/hair_curves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

using namespace hair_fixtures;
namespace sp = scenix::params;

namespace {

// One straight strand along +z through x = y = 0: control points at z = −1, 0, 1, 2, 3 of
// radius 0.1, two segments, every optional array present (tangents along z, normals
// along +x, zero normal derivatives), so each curve type can build it. Every type covers
// z = 0.5 with the strand's side.
scenix::curve_arrays_t straight_strand(float radius = 0.1f)
{
    // Five points for two segments: a Catmull-Rom segment starting at index i reads points i..i+3,
    // so the segments at 0 and 1 use points 0..4.
    scenix::curve_arrays_t c;
    for (int i = 0; i < 5; ++i) {
        c.vertices.push_back(vec4f(0.0f, 0.0f, float(i - 1), radius));
        c.tangents.push_back(vec4f(0.0f, 0.0f, 1.0f, 0.0f));
        c.normals.push_back(vec3fa(1.0f, 0.0f, 0.0f));
        c.normal_derivatives.push_back(vec3fa(0.0f, 0.0f, 0.0f));
    }
    c.indices = {0, 1};
    c.curve_ids = {0, 0};
    return c;
}

plexo::iptr<i_shape_t> make_hair(const scenix::curve_arrays_t& curves, const plexo::any_map& params)
{
    plexo::iptr<i_shape_t> shape;
    testing::internal::CaptureStdout();
    hair_t::create(shape, make_hair_node(curves, params), {});
    testing::internal::GetCapturedStdout();
    return shape;
}

// Valid only for shapes made by `hair_t::create`.
hair_t& as_hair(const plexo::iptr<i_shape_t>& shape) { return static_cast<hair_t&>(*shape); }

float length3(const simd::float4& v) { return std::sqrt(simd::dot3(v, v)); }

class Hair : public testing::Test {
protected:
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
};

struct curve_case {
    const plexo::ustring* name;
    int type;
    bool flat;
};

// Each curve-type name paired with the integer `curve_rtc_type` must return for it, and whether
// that type is flat.
const curve_case curve_cases[] = {
    {&sp::_linear_flat_, 17, true},
    {&sp::_linear_cone_, 15, false},
    {&sp::_linear_round_, 16, false},
    {&sp::_bezier_flat_, 25, true},
    {&sp::_bezier_normal_oriented_, 26, false},
    {&sp::_bezier_round_, 24, false},
    {&sp::_bspline_flat_, 33, true},
    {&sp::_bspline_normal_oriented_, 34, false},
    {&sp::_bspline_round_, 32, false},
    {&sp::_hermite_flat_, 41, true},
    {&sp::_hermite_normal_oriented_, 42, false},
    {&sp::_hermite_round_, 40, false},
    {&sp::_catmull_rom_flat_, 59, true},
    {&sp::_catmull_rom_normal_oriented_, 60, false},
    {&sp::_catmull_rom_round_, 58, false},
};

TEST(HairCurveTypes, EveryNameMapsToItsEmbreeTypeAndOnlyTheFiveFlatOnesFaceTheRay)
{
    for (const curve_case& c : curve_cases) {
        SCOPED_TRACE(c.name->string());
        EXPECT_EQ(curve_rtc_type(*c.name), c.type);
        EXPECT_EQ(is_flat_curve(c.type), c.flat);
    }
    // Non-curve names, a name missing its underscore and an empty name all map to -1.
    EXPECT_EQ(curve_rtc_type(sp::_triangle_), -1);
    EXPECT_EQ(curve_rtc_type(plexo::ustring("catmull rom")), -1);
    EXPECT_EQ(curve_rtc_type(plexo::ustring()), -1);
}

TEST_F(Hair, EveryCurveTypeBuildsItsGeometryAndTheHitNormalFollowsTheType)
{
    // An oblique ray: a tube's normal is horizontal there, a ribbon's faces the ray.
    const vec4f origin(-5.0f, 0.0f, 0.5f - 1.5f, 0.0f);
    // The ray runs along (1, 0, 0.3) from z = -1. At x = 0 it has travelled 5 in x and risen 1.5,
    // so it crosses the strand at z = 0.5, inside the segment from 0 to 1.
    const float len = std::sqrt(1.0f + 0.09f);
    const vec4f dir(1.0f / len, 0.0f, 0.3f / len, 0.0f);
    for (const curve_case& c : curve_cases) {
        SCOPED_TRACE(c.name->string());
        auto shape = make_hair(straight_strand(), curve_params(*c.name));
        one_shape_scene scene(*device, shape);
        ASSERT_NE(geometry_of(shape)->get_geometry(), nullptr);
        EXPECT_EQ(as_hair(shape).rtc_type(), c.type);
        EXPECT_EQ(as_hair(shape).curve_type(), *c.name);
        EXPECT_EQ(take_error(*device), 0);

        const auto hit = scene.intersect(origin, dir);
        ASSERT_TRUE(hit.has_value());
        surface_record_t r;
        shape->fill_surface_record(hit->ray, hit->hit, r);
        EXPECT_NEAR(length3(r.ns), 1.0f, 1e-5f);
        EXPECT_NEAR(r.ng.x(), r.ns.x(), 0.0f);
        // A flat ribbon's shading normal points back along the ray, and other types follow
        // Embree's geometric normal.
        if (c.flat) {
            EXPECT_NEAR(r.ns.x(), -dir[0], 1e-5f);
            EXPECT_NEAR(r.ns[2], -dir[2], 1e-5f);
        } else {
            const simd::float4 ng = simd::normalize3(simd::float4(hit->hit.Ng_x, hit->hit.Ng_y, hit->hit.Ng_z, 0));
            EXPECT_NEAR(simd::dot3(r.ns, ng), 1.0f, 1e-5f);
        }
        // The round types of the table.
        if (c.type == 58 || c.type == 16 || c.type == 24 || c.type == 32 || c.type == 40) {
            // A round tube along z: its normal has no z part and faces the ray's side.
            EXPECT_NEAR(r.ns[2], 0.0f, 1e-3f);
            EXPECT_NEAR(r.ns.x(), -1.0f, 1e-3f);
        }
    }
}

TEST_F(Hair, ARayHitsAStraightRoundHairAtItsSurfaceAndMissesBesideIt)
{
    auto shape = make_hair(straight_strand(0.1f), curve_params(sp::_catmull_rom_round_));
    one_shape_scene scene(*device, shape);
    const vec4f along_x(1.0f, 0.0f, 0.0f, 0.0f);

    // From x = -5 the ray meets the tube surface at x = -0.1, so tfar is 4.9.
    const auto hit = scene.intersect(vec4f(-5.0f, 0.0f, 0.5f, 0.0f), along_x);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->ray.tfar, 4.9f, 1e-3f);
    // The index 0 segment spans points 0..3, and its middle part runs from z = 0 to z = 1.
    EXPECT_EQ(hit->hit.primID, 0u);  // the segment from z = 0 to z = 1

    // Beside the tube, and past its ends, nothing.
    EXPECT_FALSE(scene.intersect(vec4f(-5.0f, 0.12f, 0.5f, 0.0f), along_x).has_value());
    EXPECT_FALSE(scene.intersect(vec4f(-5.0f, -0.12f, 0.5f, 0.0f), along_x).has_value());
    EXPECT_FALSE(scene.intersect(vec4f(-5.0f, 0.0f, 2.5f, 0.0f), along_x).has_value());
    // Just inside the radius it still hits, further away.
    const auto grazing = scene.intersect(vec4f(-5.0f, 0.08f, 0.5f, 0.0f), along_x);
    ASSERT_TRUE(grazing.has_value());
    EXPECT_NEAR(grazing->ray.tfar, 5.0f - 0.06f, 1e-3f);

    surface_record_t r;
    shape->fill_surface_record(hit->ray, hit->hit, r);
    // The record's point is the curve's centre line at the hit's u; s runs along the curve.
    EXPECT_NEAR(r.u, 0.5f, 1e-3f);
    EXPECT_NEAR(r.p.x(), 0.0f, 1e-4f);
    EXPECT_NEAR(r.p[2], 0.5f, 1e-3f);
    EXPECT_NEAR(r.ns.x(), -1.0f, 1e-4f);
    EXPECT_NEAR(r.s[2], 1.0f, 1e-4f);
    EXPECT_NEAR(r.t[1], 1.0f, 1e-4f);
    // (s, t, n) is a right-handed orthonormal frame.
    const simd::float4 st = simd::cross3(r.s, r.t);
    EXPECT_NEAR(simd::dot3(st, r.ns), 1.0f, 1e-4f);
    EXPECT_NEAR(simd::dot3(r.s, r.ns), 0.0f, 1e-5f);
    EXPECT_EQ(r.prim_id, 0u);
    // The record leaves both derivatives at zero for hair.
    EXPECT_EQ(simd::dot3(r.dpdu, r.dpdu), 0.0f);
    EXPECT_EQ(simd::dot3(r.dndu, r.dndu), 0.0f);
    EXPECT_EQ(r.instance, nullptr);
}

TEST_F(Hair, TheHitCurvesUvComesThroughItsCurveIdAndIsZeroWithoutUvs)
{
    // Two strands at x = 0 and x = 1, one segment each.
    scenix::curve_arrays_t c;
    for (float x : {0.0f, 1.0f})
        for (int i = 0; i < 4; ++i)
            c.vertices.push_back(vec4f(x, 0.0f, float(i - 1), 0.1f));
    // Each strand has four points and one segment. The second segment starts at vertex 4, and
    // `curve_ids` sends each primitive to its entry in `curve_uvs`.
    c.indices = {0, 4};
    c.curve_ids = {0, 1};
    c.curve_uvs = {vec2f(0.25f, 0.5f), vec2f(0.75f, 0.125f)};
    const vec4f along_y(0.0f, 1.0f, 0.0f, 0.0f);

    auto shape = make_hair(c, curve_params(sp::_catmull_rom_round_));
    one_shape_scene scene(*device, shape);
    const auto second = scene.record(vec4f(1.0f, -5.0f, 0.5f, 0.0f), along_y);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->prim_id, 1u);
    EXPECT_EQ(second->uv.x(), 0.75f);
    EXPECT_EQ(second->uv[1], 0.125f);
    const auto first = scene.record(vec4f(0.0f, -5.0f, 0.5f, 0.0f), along_y);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->uv.x(), 0.25f);

    // Without uvs, and with a curve id that names no uv, the uv is (0, 0).
    for (auto variant : {0, 1}) {
        scenix::curve_arrays_t d = c;
        // Variant 0 drops the uvs. Variant 1 keeps them but points the second primitive at id 7,
        // past the two uvs.
        if (variant == 0)
            d.curve_uvs.clear();
        else
            d.curve_ids = {0, 7};
        auto other = make_hair(d, curve_params(sp::_catmull_rom_round_));
        one_shape_scene s(*device, other);
        const auto r = s.record(vec4f(1.0f, -5.0f, 0.5f, 0.0f), along_y);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->uv.x(), 0.0f);
        EXPECT_EQ(r->uv[1], 0.0f);
    }
}

TEST_F(Hair, CreationPrintsTheArraysByteSize)
{
    scenix::curve_arrays_t c;
    c.vertices.assign(100, vec4f(0.0f, 0.0f, 0.0f, 0.1f));
    c.indices.assign(100, 0u);
    c.curve_ids.assign(100, 0u);
    plexo::iptr<i_shape_t> shape;
    testing::internal::CaptureStdout();
    hair_t::create(shape, make_hair_node(c, curve_params(sp::_catmull_rom_flat_)), {});
    // 100 vertices × 16 bytes + 100 indices × 4 + 100 ids × 4 = 1600 + 400 + 400 = 2400.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hair Size: 2400\n");
    EXPECT_EQ(shape->memory_size(), 2400u);

    // 16 bytes per vertex, tangent, normal and normal derivative, 8 per uv, 4 per index and id.
    scenix::curve_arrays_t all = straight_strand();
    all.curve_uvs = {vec2f(0.0f, 0.0f)};
    // The strand has 5 entries in each of its four 16-byte arrays (320), one uv (8), two indices
    // (8) and two ids (8), 344 in all.
    EXPECT_EQ(make_hair(all, {})->memory_size(), 16u * 20u + 8u + 4u * 2u + 4u * 2u);
}

// Each row must build without a throw, without output, without a geometry and without a device
// error.
TEST_F(Hair, BuildsThatFindNothingLeaveNoGeometryAndSayNothing)
{
    struct row {
        const char* what;
        scenix::curve_arrays_t curves;
        plexo::any_map params;
    };
    scenix::curve_arrays_t no_indices = straight_strand();
    no_indices.indices.clear();
    scenix::curve_arrays_t no_vertices;
    no_vertices.indices = {0};
    const row rows[] = {
        {"no indices", no_indices, curve_params(sp::_catmull_rom_round_)},
        {"no vertices", no_vertices, curve_params(sp::_catmull_rom_round_)},
        {"unknown curve type", straight_strand(), curve_params(plexo::ustring("spaghetti"))},
        {"empty arrays need no type", no_indices, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto shape = make_hair(r.curves, r.params);
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(geometry_of(shape)->build(*device));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(geometry_of(shape)->get_geometry(), nullptr);
        EXPECT_EQ(take_error(*device), 0);
    }
}

// The missing key raises `key_not_found`, and a std::string where a ustring is expected raises
// `bad_any_cast`.
TEST_F(Hair, AMissingOrMistypedCurveTypeLeavesTheBuildAsAnError)
{
    auto missing = make_hair(straight_strand(), {});
    EXPECT_THROW(geometry_of(missing)->build(*device), plexo::key_not_found);
    auto mistyped = make_hair(straight_strand(), {{sp::_primitive_type_, std::string("catmull rom round")}});
    EXPECT_THROW(geometry_of(mistyped)->build(*device), boost::bad_any_cast);
    EXPECT_EQ(geometry_of(missing)->get_geometry(), nullptr);
}

// Each row gives an array too short for the indices. The build prints a line with "Hair skipped: "
// and the array's name, and leaves no geometry.
TEST_F(Hair, IndicesThatReachPastTheArraysNeverGetToEmbree)
{
    struct row {
        const char* what;
        plexo::ustring type;
        scenix::curve_arrays_t curves;
    };
    scenix::curve_arrays_t past_vertices = straight_strand();
    past_vertices.indices = {0, 2};  // a Catmull-Rom segment at 2 reads points 2..5 of 5
    scenix::curve_arrays_t short_normals = straight_strand();
    short_normals.normals.pop_back();
    scenix::curve_arrays_t short_tangents = straight_strand();
    short_tangents.tangents.resize(2);
    const row rows[] = {
        {"vertices", sp::_catmull_rom_round_, past_vertices},
        {"normals", sp::_catmull_rom_normal_oriented_, short_normals},
        {"tangents", sp::_hermite_round_, short_tangents},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto shape = make_hair(r.curves, curve_params(r.type));
        testing::internal::CaptureStdout();
        geometry_of(shape)->build(*device);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(geometry_of(shape)->get_geometry(), nullptr);
        EXPECT_NE(out.find("Hair skipped: "), std::string::npos) << out;
        EXPECT_NE(out.find(r.what), std::string::npos) << out;
    }
    // A linear segment reads two points: index 3 of 5 vertices is fine.
    scenix::curve_arrays_t linear = straight_strand();
    // A linear segment reads points i and i + 1, so index 3 reads 3 and 4, both present.
    linear.indices = {0, 3};
    auto shape = make_hair(linear, curve_params(sp::_linear_round_));
    geometry_of(shape)->build(*device);
    EXPECT_NE(geometry_of(shape)->get_geometry(), nullptr);
}

TEST_F(Hair, AnIntGeometryMaskIsUsedAndAnyOtherTypeGivesAllBits)
{
    const vec4f origin(-5.0f, 0.0f, 0.5f, 0.0f), along_x(1.0f, 0.0f, 0.0f, 0.0f);
    plexo::any_map as_int = curve_params(sp::_catmull_rom_round_);
    // An int mask of 2: a ray with mask 1 misses and one with mask 2 hits.
    as_int[sp::_geometry_mask_] = 2;
    auto masked = make_hair(straight_strand(), as_int);
    one_shape_scene a(*device, masked);
    EXPECT_FALSE(a.intersect(origin, along_x, 1u).has_value());
    EXPECT_TRUE(a.intersect(origin, along_x, 2u).has_value());

    plexo::iptr<i_shape_t> unmasked[2];
    plexo::any_map as_float = curve_params(sp::_catmull_rom_round_);
    // A float mask is not used, so this shape and the one without a mask are hit even by a ray
    // with only the top bit set.
    as_float[sp::_geometry_mask_] = 2.0f;
    unmasked[0] = make_hair(straight_strand(), as_float);
    unmasked[1] = make_hair(straight_strand(), curve_params(sp::_catmull_rom_round_));
    for (const auto& shape : unmasked) {
        one_shape_scene s(*device, shape);
        EXPECT_TRUE(s.intersect(origin, along_x, 0x80000000u).has_value());
    }
}

TEST_F(Hair, ARebuildReleasesTheOldGeometryAndAnEarlierSceneKeepsItsCopy)
{
    auto shape = make_hair(straight_strand(), curve_params(sp::_catmull_rom_round_));
    one_shape_scene first(*device, shape);
    const RTCGeometry before = geometry_of(shape)->get_geometry();
    // Building for a second scene makes a new geometry, because the first scene still holds the
    // earlier one.
    one_shape_scene second(*device, shape);
    // The first scene still holds the earlier geometry, so the new one is another object.
    EXPECT_NE(geometry_of(shape)->get_geometry(), nullptr);
    EXPECT_NE(geometry_of(shape)->get_geometry(), before);
    const vec4f origin(-5.0f, 0.0f, 0.5f, 0.0f), along_x(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(first.intersect(origin, along_x).has_value());
    EXPECT_TRUE(second.intersect(origin, along_x).has_value());
    // Releasing clears the shape's handle, but the first scene keeps its own reference and still
    // hits.
    geometry_of(shape)->release_geometry();
    EXPECT_EQ(geometry_of(shape)->get_geometry(), nullptr);
    EXPECT_TRUE(first.intersect(origin, along_x).has_value());
}

TEST_F(Hair, AnswersItsTwoInterfacesAndNeverEmits)
{
    auto shape = make_hair(straight_strand(), curve_params(sp::_catmull_rom_round_));
    // The shape answers the unknown and shape interfaces but not the scene interface. It adds no
    // emitters, and its displacement context has no function, uv slot -1 and scale 1.
    EXPECT_TRUE(plexo::iptr<plexo::i_unknown_t>::query(shape, plexo::iid_unknown));
    EXPECT_TRUE(plexo::iptr<i_shape_t>::query(shape, iid_shape));
    EXPECT_TRUE(geometry_of(shape));
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(shape, iid_rtc_scene));
    std::vector<emitter_primitive_t> list;
    shape->add_emitters(math::affine::identity(), list);
    EXPECT_TRUE(list.empty());
    const displacement_context_t* context = geometry_of(shape)->get_displacement_context();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->displacement_fn, nullptr);
    EXPECT_EQ(context->uv_slot, -1);
    EXPECT_EQ(context->scale, 1.0f);
}

TEST_F(Hair, RunningOutOfMemoryLeavesAnEmptyGeometryAndRecordsErrorOne)
{
    // The filter source runs out of memory halfway through the build.
    auto shape = make_hair_with_filter(straight_strand(), curve_params(sp::_catmull_rom_round_),
                                       failing_filter_source::make());
    // The bad_alloc is caught inside the build. The geometry still exists but holds no curve a ray
    // can hit.
    EXPECT_NO_THROW(geometry_of(shape)->build(*device));
    ASSERT_NE(geometry_of(shape)->get_geometry(), nullptr);
    EXPECT_FALSE(hits_alone(*device, geometry_of(shape)->get_geometry(), vec4f(-5.0f, 0.0f, 0.5f, 0.0f),
                            vec4f(1.0f, 0.0f, 0.0f, 0.0f)));
    // The error is reported once; the next `take_error` returns 0.
    EXPECT_EQ(take_error(*device), 1);
    EXPECT_EQ(take_error(*device), 0);

    // Other failures of the filter source leave the build.
    auto other = make_hair_with_filter(straight_strand(), curve_params(sp::_catmull_rom_round_),
                                       failing_filter_source::make(false));
    // Any other exception leaves the build, no geometry remains and no device error is recorded.
    EXPECT_THROW(geometry_of(other)->build(*device), std::runtime_error);
    EXPECT_EQ(geometry_of(other)->get_geometry(), nullptr);
    EXPECT_EQ(take_error(*device), 0);
}

TEST_F(Hair, TheFilterSourcesFunctionsRunForTheHairsHits)
{
    // Reset because the counter is static and shared across tests.
    counting_filter_source::calls = 0;
    auto shape = make_hair_with_filter(straight_strand(), curve_params(sp::_catmull_rom_round_),
                                       counting_filter_source::make());
    one_shape_scene scene(*device, shape);
    EXPECT_TRUE(scene.intersect(vec4f(-5.0f, 0.0f, 0.5f, 0.0f), vec4f(1.0f, 0.0f, 0.0f, 0.0f)).has_value());
    EXPECT_GT(counting_filter_source::calls.load(), 0);
}

} // namespace
