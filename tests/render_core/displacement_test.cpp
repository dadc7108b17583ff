// Displacement mapping: the offsets it reports, and the Embree displacement callback on a
// real subdivision quad.
#include "ids.h"
#include "shapes/displacement_context.h"
#include "shapes/i_rtc_geometry.h"
#include "surface/displacement_mapping.h"
#include "textures/color.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VORTA_NS;

namespace {

// A constant height: the grey (h, h, h) has luminance h.
plexo::iptr<i_param_t> constant_height(float h)
{
    // The colour texture is created into a plain parameter handle and then asked for its numeric
    // view, which is what the displacement mapping is built on; the handle returned is the mapping
    // itself, from which the tests query the displacement interfaces.
    plexo::iptr<i_param_t> tex;
    color_t::create(tex, simd::float4(h, h, h, 0.0f));
    auto numeric = plexo::iptr<i_2d_numeric_t>::query(tex, iid_2d_numeric);
    return displacement_mapping_t::create(numeric);
}

TEST(displacement_mapping, offsets_along_the_normal)
{
    // With height −1.5 and the unit normal (0, 0.6, 0.8), the offset is h·n = (0, −0.9, −1.2), the
    // values checked below.
    auto p = constant_height(-1.5f);
    auto v = plexo::iptr<i_vertex_displacement_t>::query(p, iid_vertex_displacement);
    auto r = plexo::iptr<i_rtc_displacement_t>::query(p, iid_rtc_displacement);
    ASSERT_TRUE(v && r);
    // The mapping is expected to offer vertex and Embree displacement, but not the
    // normal-displacement interface.
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(p, iid_normal_displacement));
    EXPECT_NE(r->displacement_function(), nullptr);
    const float uv[2] = {0.2f, 0.7f};
    const simd::float4 n(0.0f, 0.6f, 0.8f, 0.0f);
    // du and dv start at 9, so any component the derivative query leaves unwritten fails the zero
    // checks.
    simd::float4 off, du(9.0f), dv(9.0f);
    std::uint32_t prim = 0, step = 0;
    // The query only points at caller-owned values; its first and last slots stay null here, and
    // prim and step are both 0.
    displacement_query_t q{nullptr, &prim, &step, uv, &n, &off, nullptr};
    v->displace(q);
    EXPECT_NEAR(off.y(), -0.9f, 1e-5f) << "negative heights move against the normal";
    EXPECT_NEAR(off.z(), -1.2f, 1e-5f);
    // The derivative query writes the offset through the same output again, so off must still hold
    // −1.2 after it.
    displacement_derivatives_query_t dq{nullptr, &prim, &step, uv, &n, &off, &du, &dv, nullptr};
    v->displace_derivatives(dq);
    EXPECT_NEAR(off.z(), -1.2f, 1e-5f);
    EXPECT_EQ(du.z(), 0.0f);
    EXPECT_EQ(dv.y(), 0.0f);
}

// The geometry user data Embree hands the callback: what a mesh gives out.
class quad_geometry final : public i_rtc_geometry_t {
public:
    bool query_interface(const plexo::guid_t&, void** out) override
    {
        plexo::clear_out(out);
        return false;
    }
    // Fixed counts: the object lives on the test's stack and is never freed through release.
    long add_ref() override { return 1; }
    long release() override { return 1; }
    void build(i_device_t&) override {}
    void release_geometry() override {}
    RTCGeometry get_geometry() override { return nullptr; }
    void commit() override {}
    const displacement_context_t* get_displacement_context() override { return &context; }

    // The test fills this with the displacement interface, the Embree callback, the uv attribute
    // slot and the scale before any scene is built.
    displacement_context_t context;
};

// Hit distance of a ray straight down onto the unit quad z = 0, subdivided, with or without
// the displacement callback.
float hit_distance(RTCDevice device, quad_geometry& user, bool displaced)
{
    RTCScene scene = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SUBDIVISION);
    // Unit square at z = 0, wound counter-clockwise as seen from +z, given as one four-sided face.
    const float vertices[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const unsigned indices[] = {0, 1, 2, 3};
    const unsigned faces[] = {4};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, vertices, 0, 3 * sizeof(float), 4);
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT, indices, 0, sizeof(unsigned), 4);
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_FACE, 0, RTC_FORMAT_UINT, faces, 0, sizeof(unsigned), 1);
    // Two attribute slots, so that the uv buffer can sit in slot 1, the slot named by
    // context.uv_slot.
    rtcSetGeometryVertexAttributeCount(g, 2);
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 1, RTC_FORMAT_FLOAT2, uvs, 0, 2 * sizeof(float), 4);
    rtcSetGeometrySubdivisionMode(g, 0, RTC_SUBDIVISION_MODE_PIN_BOUNDARY);
    // Tessellation rate 8 splits the face into a grid of vertices, which the displacement callback
    // moves.
    rtcSetGeometryTessellationRate(g, 8.0f);
    // Embree hands this pointer back to the callback as untyped user data, so it is stored as the
    // interface pointer through which get_displacement_context is reached.
    rtcSetGeometryUserData(g, static_cast<i_rtc_geometry_t*>(&user));
    // This is the only difference between the two runs; without it Embree tessellates the plain
    // square.
    if (displaced)
        rtcSetGeometryDisplacementFunction(g, user.context.displacement_fn);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    // After attach the scene holds its own reference, so releasing the handle here does not free
    // the geometry.
    rtcReleaseGeometry(g);
    rtcCommitScene(scene);

    // The ray starts at (0.5, 0.5, 1) and points straight down, so it reaches the flat square at t
    // = 1.
    RTCRayHit rh{};
    rh.ray.org_x = 0.5f;
    rh.ray.org_y = 0.5f;
    rh.ray.org_z = 1.0f;
    rh.ray.dir_z = -1.0f;
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = 100.0f;
    rh.ray.mask = 0xffffffffu;
    // Preset to invalid so that a miss can be told from a hit; a miss is returned as −1.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    rtcIntersect1(scene, &ctx, &rh);
    const float t = rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1.0f : rh.ray.tfar;
    rtcReleaseScene(scene);
    return t;
}

TEST(displacement_mapping, embree_moves_the_subdivided_quad)
{
    RTCDevice device = rtcNewDevice(nullptr);
    ASSERT_NE(device, nullptr);
    // Height 2 times scale 0.001 raises the surface by 0.002 along the +z normal, so the ray stops
    // 0.002 earlier: flat 1, moved 0.998.
    auto p = constant_height(2.0f);
    auto v = plexo::iptr<i_vertex_displacement_t>::query(p, iid_vertex_displacement);
    auto r = plexo::iptr<i_rtc_displacement_t>::query(p, iid_rtc_displacement);
    quad_geometry user;
    // A raw pointer borrowed from v; p keeps the mapping alive for the whole test.
    user.context.displacement = v.get();
    user.context.displacement_fn = r->displacement_function();
    // Must match attribute slot 1, where hit_distance puts the uvs.
    user.context.uv_slot = 1;
    user.context.scale = 0.001f;
    const float flat = hit_distance(device, user, false);
    const float moved = hit_distance(device, user, true);
    ASSERT_GT(flat, 0.0f);
    ASSERT_GT(moved, 0.0f);
    EXPECT_NEAR(flat, 1.0f, 1e-5f);
    EXPECT_NEAR(flat - moved, 0.002f, 1e-5f);
    rtcReleaseDevice(device);
}

} // namespace
