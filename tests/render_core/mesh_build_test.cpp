// Building meshes into Embree geometries: the geometry type by tessellation and primitive
// type, the subdivision topology, array validation and the out-of-memory path.

#include "mesh_fixtures.h"

#include "shapes/weld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <atomic>

using namespace mesh_fixtures;
using scenix::params::_quad_;
using scenix::params::_triangle_;

namespace {

// Two triangles forming the unit square in the z = 0 plane, facing +z.
mesh_arrays unit_square_triangles()
{
    // The diagonal 0–2 splits the square; both triangles wind counterclockwise as seen from +z.
    mesh_arrays a;
    a.positions = {vec3fa(0, 0, 0), vec3fa(1, 0, 0), vec3fa(1, 1, 0), vec3fa(0, 1, 0)};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

// The same four positions as one quad face 0, 1, 2, 3.
mesh_arrays unit_square_quad()
{
    mesh_arrays a = unit_square_triangles();
    a.indices = {0, 1, 2, 3};
    return a;
}

// The ray starts over the interior point (0.3, 0.6), one unit above the plane; going down, it
// meets the square at t = 1.
const vec4f above(0.3f, 0.6f, 1.0f, 0.0f);
const vec4f down(0.0f, 0.0f, -1.0f, 0.0f);

class MeshBuild : public testing::Test {
protected:
    // Each test creates its own device.
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
};

TEST_F(MeshBuild, TessellationAndPrimitiveTypeChooseTheGeometryType)
{
    struct row {
        bool quads;
        float tessellation;
        RTCGeometryType expected;
    };
    // In these rows a tessellation of 1.5 selects a subdivision surface for both primitive types,
    // while 0, 0.5 and 1 keep plain triangles or quads.
    const row rows[] = {
        {false, 1.0f, RTC_GEOMETRY_TYPE_TRIANGLE},    {false, 0.5f, RTC_GEOMETRY_TYPE_TRIANGLE},
        {false, 1.5f, RTC_GEOMETRY_TYPE_SUBDIVISION}, {true, 1.0f, RTC_GEOMETRY_TYPE_QUAD},
        {true, 0.0f, RTC_GEOMETRY_TYPE_QUAD},         {true, 1.5f, RTC_GEOMETRY_TYPE_SUBDIVISION},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.quads ? "quads" : "triangles") << " at " << r.tessellation);
        auto shape = make_mesh(r.quads ? unit_square_quad() : unit_square_triangles(),
                               primitive_params(r.quads ? _quad_ : _triangle_), r.tessellation);
        // rtc_type is −1 until a scene builds the geometry; constructing one_shape_scene does
        // that.
        EXPECT_EQ(as_mesh(shape).rtc_type(), -1);
        one_shape_scene scene(*device, shape);
        EXPECT_EQ(as_mesh(shape).rtc_type(), int(r.expected));
        ASSERT_NE(geometry_of(shape)->get_geometry(), nullptr);
        // Every kind is hit where the square is, and only there.
        const auto hit = scene.intersect(above, down);
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->ray.tfar, 1.0f, 1e-4f);
        // x = 1.5 lies outside the unit square, so this ray must miss.
        EXPECT_FALSE(scene.intersect(vec4f(1.5f, 0.5f, 1.0f, 0.0f), down).has_value());
        EXPECT_EQ(take_error(*device), 0);
    }
}

TEST_F(MeshBuild, SevenIndicesMakeTwoFacesOfASubdivisionSurface)
{
    mesh_arrays a = unit_square_triangles();
    a.indices.push_back(1);  // a dangling seventh index
    auto shape = make_mesh(a, primitive_params(_triangle_), 1.5f);
    one_shape_scene scene(*device, shape);
    // At tessellation 1.5 the faces are counted in threes, so the seventh index completes no face,
    // yet welded_indices keeps all seven entries.
    EXPECT_EQ(as_mesh(shape).face_sizes(), (std::vector<std::uint32_t>{3, 3}));
    EXPECT_EQ(as_mesh(shape).welded_indices(), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 1}));
    EXPECT_TRUE(scene.intersect(above, down).has_value());
    EXPECT_EQ(take_error(*device), 0);

    // As a plain triangle mesh the seventh index is ignored just the same.
    auto plain = make_mesh(a, primitive_params(_triangle_), 1.0f);
    one_shape_scene plain_scene(*device, plain);
    // A plain triangle mesh records no face sizes at all.
    EXPECT_TRUE(as_mesh(plain).face_sizes().empty());
    EXPECT_TRUE(plain_scene.intersect(above, down).has_value());
    EXPECT_EQ(take_error(*device), 0);
}

TEST(MeshWeld, EveryCornerTakesTheFirstIndexAtItsPosition)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        const char* name;
        std::vector<vec3fa> positions;
        std::vector<std::uint32_t> indices;
        std::vector<std::uint32_t> expected;
    };
    // Each corner maps to the first index, in corner order, whose position compares equal. In
    // "later index seen first" corner 0 meets index 2 first, so index 0 later maps to 2. −0 equals
    // 0, so index 1 welds to index 0. Equal infinities weld; opposite ones do not.
    const row rows[] = {
        {"distinct", {vec3fa(0, 0, 0), vec3fa(1, 0, 0), vec3fa(0, 1, 0)}, {0, 1, 2}, {0, 1, 2}},
        {"duplicate corner", {vec3fa(0, 0, 0), vec3fa(1, 0, 0), vec3fa(0, 1, 0), vec3fa(1, 0, 0)}, {0, 1, 2, 3, 2, 0}, {0, 1, 2, 1, 2, 0}},
        {"later index seen first", {vec3fa(0, 0, 0), vec3fa(1, 0, 0), vec3fa(0, 0, 0)}, {2, 1, 0}, {2, 1, 2}},
        {"signed zeros", {vec3fa(0, 0, 0), vec3fa(-0.0f, 0, -0.0f), vec3fa(1, 1, 1)}, {0, 2, 1}, {0, 2, 0}},
        {"infinities weld", {vec3fa(inf, 0, 0), vec3fa(inf, 0, 0), vec3fa(-inf, 0, 0)}, {0, 1, 2}, {0, 0, 2}},
        // Positions with NaN stay apart; the finite ones around them still weld.
        {"nan", {vec3fa(nan, 0, 0), vec3fa(0, 0, 0), vec3fa(nan, 0, 0), vec3fa(0, 0, 0), vec3fa(0, nan, 1)},
         {0, 1, 2, 3, 4, 0, 3, 2}, {0, 1, 2, 1, 4, 0, 1, 2}},
    };
    for (const row& r : rows) {
        // Pre-filled with 99 so the check also shows that the output is replaced, not appended to.
        std::vector<std::uint32_t> welded{99};
        weld_indices(r.indices, r.positions, welded);
        EXPECT_EQ(welded, r.expected) << r.name;
    }
}

TEST(MeshWeld, ManyNonFinitePositionsKeepTheWeldConsistent)
{
    // A lattice of 8 distinct points interleaved with NaN and infinite positions: every
    // finite corner must map to the first corner at its point.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<vec3fa> positions;
    std::vector<std::uint32_t> indices;
    // Of every five positions, two hold a NaN, one holds (∞, −∞, k) with a finite z, and two are
    // corners of the unit lattice chosen by the bits of k. With k = i % 8 each of these repeats
    // many times.
    for (std::uint32_t i = 0; i < 4000; ++i) {
        const int k = int(i % 8);
        switch (i % 5) {
        case 0: positions.emplace_back(nan, float(k), 0.0f); break;
        case 1: positions.emplace_back(float(k), nan, nan); break;
        case 2: positions.emplace_back(inf, -inf, float(k)); break;
        default: positions.emplace_back(float(k & 1), float((k >> 1) & 1), float(k >> 2)); break;
        }
        indices.push_back(i);
    }
    std::vector<std::uint32_t> welded;
    weld_indices(indices, positions, welded);
    ASSERT_EQ(welded.size(), indices.size());
    for (std::uint32_t i = 0; i < indices.size(); ++i) {
        const auto& p = positions[i];
        // A position with a NaN never compares equal, not even to itself, so its corner must keep
        // its own index.
        if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) {
            EXPECT_EQ(welded[i], i);
            continue;
        }
        std::uint32_t first = 0;
        // Linear search for the first equal position; it ends at or before i because a position
        // without NaN equals itself.
        while (!(positions[first] == p))
            ++first;
        EXPECT_EQ(welded[i], first) << i;
    }
}

TEST_F(MeshBuild, AnIndexOutsideAnArrayIsRejectedBeforeEmbreeSeesIt)
{
    struct row {
        const char* name;
        std::vector<std::uint32_t> indices;
        std::size_t normal_count;
        std::vector<std::size_t> set_sizes;
        const char* message;  // empty: the mesh builds
    };
    // An empty message means the mesh must build. Indices are checked against the positions,
    // against the normals when any are given, and against each attribute set that is not empty;
    // the second row shows that a count of 0 is not checked.
    const row rows[] = {
        {"good", {0, 1, 2, 0, 2, 3}, 4, {4, 4}, ""},
        {"good without normals, empty back set", {0, 1, 2, 0, 2, 3}, 0, {4, 0}, ""},
        {"past the positions", {0, 1, 2, 0, 2, 4}, 0, {}, "Mesh skipped: index 4 outside 4 positions\n"},
        {"huge", {0, 1, 0xffffffffu}, 0, {}, "Mesh skipped: index 4294967295 outside 4 positions\n"},
        {"past the normals", {0, 1, 2, 0, 2, 3}, 3, {}, "Mesh skipped: index 3 outside 3 normals\n"},
        {"past a set", {0, 1, 2, 0, 2, 3}, 4, {4, 2}, "Mesh skipped: index 3 outside 2 values of attribute set 1\n"},
    };
    // Tessellations 1 and 2 must give the same checks and the same messages.
    for (const float tessellation : {1.0f, 2.0f}) {
        for (const row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.name << " at " << tessellation);
            mesh_arrays a = unit_square_triangles();
            a.indices = r.indices;
            a.normals.assign(r.normal_count, vec3fa(0, 0, 1));
            for (const std::size_t n : r.set_sizes)
                a.sets.emplace_back(n, vec4f(0.5f, 0.5f, 0, 0));
            auto shape = make_mesh(a, primitive_params(_triangle_), tessellation);
            // The skip message goes to stdout, which is captured around build.
            testing::internal::CaptureStdout();
            geometry_of(shape)->build(*device);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), r.message);
            const bool good = *r.message == 0;
            EXPECT_EQ(geometry_of(shape)->get_geometry() != nullptr, good);
            // A rejected mesh leaves no device error behind; the printed message is its only
            // trace.
            EXPECT_EQ(take_error(*device), 0);
            // The light code never reads through a bad index either.
            std::vector<emitter_primitive_t> emitters;
            shape->add_emitters(math::affine::identity(), emitters);
            // A built square yields two emitters, one per triangle; a rejected mesh yields none.
            EXPECT_EQ(emitters.size(), good ? 2u : 0u);
            const math::affine id = math::affine::identity();
            const std::uint32_t prim = 0;
            const math::vec2f xi(0.5f, 0.5f);
            surface_record_t rec;
            float pdf = 0;
            // valid starts opposite to the expected result, so the check passes only if
            // sample_area writes it.
            bool delta = true, valid = !good;
            shape->sample_area({&id, &prim, &xi, &rec, &pdf, &delta, &valid});
            EXPECT_EQ(valid, good);
        }
    }
}

TEST_F(MeshBuild, NothingToBuildLeavesNoGeometry)
{
    mesh_arrays no_indices = unit_square_triangles();
    no_indices.indices.clear();
    mesh_arrays no_positions = unit_square_triangles();
    no_positions.positions.clear();
    // _polygon_ is a primitive type the mesh does not build.
    const plexo::any_map other_type = primitive_params(plexo::ustring("_polygon_"));

    // Empty indices, empty positions or an unknown primitive type must each leave no geometry,
    // print nothing and keep rtc_type at −1.
    for (auto shape : {make_mesh(no_indices, primitive_params(_triangle_)),
                       make_mesh(no_positions, primitive_params(_triangle_)),
                       make_mesh(unit_square_triangles(), other_type)}) {
        testing::internal::CaptureStdout();
        geometry_of(shape)->build(*device);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(geometry_of(shape)->get_geometry(), nullptr);
        EXPECT_EQ(as_mesh(shape).rtc_type(), -1);
    }
    EXPECT_EQ(take_error(*device), 0);
}

TEST_F(MeshBuild, AMissingPrimitiveTypeLeavesTheBuildAsKeyNotFound)
{
    // Without a primitive type the lookup throws key_not_found; an int stored under that key
    // throws bad_any_cast instead.
    auto shape = make_mesh(unit_square_triangles(), {});
    EXPECT_THROW(geometry_of(shape)->build(*device), plexo::key_not_found);
    auto wrong = make_mesh(unit_square_triangles(), {{scenix::params::_primitive_type_, boost::any(3)}});
    EXPECT_THROW(geometry_of(wrong)->build(*device), boost::bad_any_cast);
    // The failed build leaves no geometry behind.
    EXPECT_EQ(geometry_of(shape)->get_geometry(), nullptr);
}

TEST_F(MeshBuild, ARebuildFollowsTheParametersAndKeepsEarlierGeometriesAlive)
{
    auto shape = make_mesh(unit_square_triangles(), primitive_params(_triangle_), 1.5f);
    auto geometry = geometry_of(shape);
    one_shape_scene first(*device, shape);
    const RTCGeometry g1 = geometry->get_geometry();
    // Building again with the same parameters gives a geometry and the same welded indices.
    geometry->build(*device);
    EXPECT_NE(geometry->get_geometry(), nullptr);
    EXPECT_EQ(as_mesh(shape).welded_indices(), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    // The first scene holds its own reference to the first geometry.
    (void)g1;
    EXPECT_TRUE(first.intersect(above, down).has_value());
    // release_geometry drops only the mesh's handle, so the first scene still hits through the
    // reference it holds.
    geometry->release_geometry();
    EXPECT_EQ(geometry->get_geometry(), nullptr);
    EXPECT_TRUE(first.intersect(above, down).has_value());
}

TEST_F(MeshBuild, MemorySizeAndDisplacementContextComeFromTheNode)
{
    mesh_arrays a = unit_square_triangles();
    // With the fifth position there are five positions, five normals and attribute sets of 5 and 2
    // values.
    a.positions.push_back(vec3fa(0.5f, 3.0f, -1.0f));  // box extents 1, 3, 1
    a.normals.assign(5, vec3fa(0, 0, 1));
    a.sets = {std::vector<vec4f>(5), std::vector<vec4f>(2)};
    // The unary + turns the captureless lambda into a plain function pointer, which the context
    // must store as it is.
    static const auto fn = +[](const RTCDisplacementFunctionNArguments*) {};
    auto shape = make_mesh(a, primitive_params(_triangle_), 2.0f, displacement_stub::make(fn));
    // 4 bytes per index times 6, plus 16 bytes per stored vector: 5 positions, 5 normals and sets
    // of 5 and 2, giving 24 + 272 = 296.
    EXPECT_EQ(shape->memory_size(), 4u * 6u + 16u * (5u + 5u + 5u + 2u));
    const displacement_context_t* c = geometry_of(shape)->get_displacement_context();
    EXPECT_EQ(c->uv_slot, 1);
    EXPECT_FLOAT_EQ(c->scale, 0.003f);
    EXPECT_EQ(c->displacement_fn, fn);
    EXPECT_NE(c->displacement, nullptr);

    mesh_arrays empty = unit_square_triangles();
    empty.indices.clear();
    // Without indices only the 4 positions count: 16 × 4 = 64.
    EXPECT_EQ(make_mesh(empty, primitive_params(_triangle_))->memory_size(), 16u * 4u);

    // The default context has no displacement, a uv slot of −1 and a scale of 1.
    const displacement_context_t& d = default_displacement_context();
    EXPECT_EQ(d.displacement, nullptr);
    EXPECT_EQ(d.displacement_fn, nullptr);
    EXPECT_EQ(d.uv_slot, -1);
    EXPECT_EQ(d.scale, 1.0f);
}

TEST_F(MeshBuild, AGeometryMaskStoredAsAnIntIsUsed)
{
    // Ray masks only take effect when the device reports support for them; otherwise every row
    // would hit.
    if (!rtcGetDeviceProperty(device->get_rtc_device(), RTC_DEVICE_PROPERTY_RAY_MASK_SUPPORTED))
        GTEST_SKIP() << "this Embree ignores ray masks";
    struct row {
        boost::any mask;
        bool hit_by_mask_1;
    };
    // With ray mask 1, an int mask of 2 shares no bit and misses, while 3 shares bit 0 and hits; a
    // float mask and a missing mask both leave the geometry hittable.
    const row rows[] = {{boost::any(2), false}, {boost::any(3), true}, {boost::any(2.0f), true}, {boost::any(), true}};
    for (const row& r : rows) {
        plexo::any_map params = primitive_params(_triangle_);
        if (!r.mask.empty())
            params[scenix::params::_geometry_mask_] = r.mask;
        auto shape = make_mesh(unit_square_triangles(), params);
        one_shape_scene scene(*device, shape);
        RTCRayHit rh{};
        rh.ray.org_x = 0.3f, rh.ray.org_y = 0.6f, rh.ray.org_z = 1.0f, rh.ray.dir_z = -1.0f;
        rh.ray.tfar = 10.0f;
        rh.ray.mask = 1;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        VORTA_NS::rtcIntersect1(scene.scene(), &rh);
        EXPECT_EQ(rh.hit.geomID != RTC_INVALID_GEOMETRY_ID, r.hit_by_mask_1) << r.mask.type().name();
    }
}

TEST(MeshComponent, BothInterfacesShareOneObjectAndCount)
{
    auto shape = make_mesh(unit_square_triangles(), primitive_params(_triangle_));
    plexo::iptr<plexo::i_unknown_t> unknown = plexo::iptr<plexo::i_unknown_t>::query(shape, plexo::iid_unknown);
    // The i_unknown_t pointer and the shape pointer must be the same address: both interfaces live
    // on one object with one count.
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(shape.get()));
    auto geometry = geometry_of(shape);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(plexo::iptr<i_shape_t>::query(geometry, iid_shape).get(), shape.get());
    shape.reset();
    unknown.reset();
    // The geometry interface alone keeps the mesh alive.
    EXPECT_EQ(geometry->get_geometry(), nullptr);
    void* out = geometry.get();
    geometry->add_ref();
    // query_interface must report failure and also clear out, which starts non-null.
    EXPECT_FALSE(geometry->query_interface(iid_device, &out));
    EXPECT_EQ(out, nullptr);

    auto node = scenix::create_sphere(plexo::make_uany_map());
    plexo::iptr<i_shape_t> s;
    // create must refuse a node made by create_sphere with invalid_argument.
    EXPECT_THROW(mesh_t::create(s, node, {}, displacement_stub::make(), 1.0f), std::invalid_argument);
}

} // namespace

namespace {

// Embree's memory monitor, armed: refuses every allocation from the moment it is armed,
// until it is disarmed. Stands in for a machine that runs out of memory mid-build.
struct memory_refusal {
    // Atomic because Embree may call the monitor from its build threads.
    static inline std::atomic<bool> armed{false};
    static inline std::atomic<int> refused{0};
    // Positive byte counts are allocations and are refused while armed; frees, with negative
    // counts, are always allowed. Returning false makes Embree fail the allocation.
    static bool monitor(void*, ssize_t bytes, bool)
    {
        if (bytes > 0 && armed.load()) {
            ++refused;
            return false;
        }
        return true;
    }
};

TEST_F(MeshBuild, RunningOutOfMemoryLeavesAnEmptyGeometryAndRecordsErrorOne)
{
    // A subdivision surface's commit allocates Embree memory (a triangle mesh's shared
    // buffers need none).
    rtcSetDeviceMemoryMonitorFunction(device->get_rtc_device(), memory_refusal::monitor, nullptr);
    // Tessellation 2 builds a subdivision surface, the kind of geometry whose commit the monitor
    // can refuse.
    auto shape = make_mesh(unit_square_triangles(), primitive_params(_triangle_), 2.0f);
    auto geometry = geometry_of(shape);
    memory_refusal::refused = 0;
    // Armed only around build and disarmed before any check, so the test scene below can allocate.
    memory_refusal::armed = true;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(geometry->build(*device));
    const std::string out = testing::internal::GetCapturedStdout();
    memory_refusal::armed = false;
    EXPECT_GT(memory_refusal::refused.load(), 0);
    // build must not throw; the failure shows up as an Embree out-of-memory message on stdout.
    EXPECT_NE(out.find("Embree: RTC_ERROR_OUT_OF_MEMORY"), std::string::npos) << out;

    // The empty geometry stands in: attached and committed, it is never hit.
    ASSERT_NE(geometry->get_geometry(), nullptr);
    const RTCScene scene = rtcNewScene(device->get_rtc_device());
    rtcAttachGeometryByID(scene, geometry->get_geometry(), 0);
    rtcCommitScene(scene);
    EXPECT_EQ(rtcGetDeviceError(device->get_rtc_device()), RTC_ERROR_NONE);
    RTCRayHit rh{};
    rh.ray.org_x = 0.3f, rh.ray.org_y = 0.6f, rh.ray.org_z = 1.0f, rh.ray.dir_z = -1.0f;
    rh.ray.tfar = 10.0f;
    // With all mask bits set, a miss can only come from the geometry being empty.
    rh.ray.mask = 0xffffffffu;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    VORTA_NS::rtcIntersect1(scene, &rh);
    EXPECT_EQ(rh.hit.geomID, RTC_INVALID_GEOMETRY_ID);
    rtcReleaseScene(scene);

    // The failure is recorded once as error 1; take_error clears it, so the second read gives 0.
    EXPECT_EQ(take_error(*device), 1);
    EXPECT_EQ(take_error(*device), 0);

    // With memory again the next build makes the real surface.
    one_shape_scene again(*device, shape);
    // The rebuild inside one_shape_scene replaces the empty geometry with the real surface.
    EXPECT_TRUE(again.intersect(above, down).has_value());
    EXPECT_EQ(take_error(*device), 0);
}

} // namespace
