// Shadow rays through transparent surfaces and media, in real scenes: what they carry,
// what blocks them, and instanced occluders under rotation and scale.

#include "ray_services_support.h"
#include "shadow_ray_cases.h"

#include "integrators/shadow_ray.h"
#include "media/uniform_medium.h"

#include <gtest/gtest.h>

namespace {

using namespace ray_services;

constexpr float blocked_far = -std::numeric_limits<float>::infinity();

class shadow_test : public ray_services_scene {
protected:
    // Traces a ray from `from` along `towards` for `length` through a fresh context.
    RTCRay trace(float4 from, float4 towards, float length, shadow_context_t* out = nullptr, bool lit = false,
                 int scatter_count = 0)
    {
        shadow_context_t context;
        context.sample = &sample_context();
        context.lit = lit;
        context.scatter_count = scatter_count;
        if (out)
            context.ignored = out->ignored;
        RTCRay ray = ray_from(from, towards, length);
        trace_shadow_ray(*internal, context, ray);
        if (out)
            *out = context;
        return ray;
    }

    // A unit cube [-1, 1]³ at the origin (under `transform_params`) with `material`.
    scenix::path_node_ptr cube_with(const plexo::iptr<i_material_t>& material,
                                    const plexo::any_map& transform_params = {}, bool visible = true)
    {
        auto node = place("Cube", cube(-1, 1), transform_params, {{sp::_visible_, visible}});
        make_scene();
        update();
        set_material(node, material);
        return node;
    }
};

// Off the faces' diagonals, so that each face is crossed in exactly one triangle.
const float4 start(-5, 0.3f, -0.45f, 0);
const float4 along_x(1, 0, 0, 0);

TEST_F(shadow_test, transparent_surfaces_pass_their_transmittance_and_opaque_ones_block)
{
    for (const auto& c : cube_tints) {
        SetUp();
        cube_with(pass_material(c.tint));
        shadow_context_t context;
        const RTCRay ray = trace(start, along_x, 10.0f, &context);
        EXPECT_EQ(!is_blocked(ray), c.passes) << c.name;
        if (!c.passes) {
            EXPECT_EQ(ray.tfar, blocked_far) << c.name;
            continue;
        }
        EXPECT_EQ(ray.tfar, 10.0f) << c.name;
        EXPECT_EQ(context.crossings, 2) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(context.transmittance[i], c.tint[i] * c.tint[i], 1e-6f * (1 + c.tint[i])) << c.name << i;
        EXPECT_FLOAT_EQ(context.density, 1.0f) << c.name;
    }
}

TEST_F(shadow_test, opaque_or_material_less_surfaces_block_and_rays_short_of_them_pass)
{
    cube_with(opaque_material());
    EXPECT_TRUE(is_blocked(trace(start, along_x, 10.0f)));
    // A ray that ends before the cube is not blocked.
    EXPECT_FALSE(is_blocked(trace(start, along_x, 3.5f)));

    SetUp();
    cube_with({});  // an instance without a material stops the ray
    EXPECT_TRUE(is_blocked(trace(start, along_x, 10.0f)));
}

TEST_F(shadow_test, invisible_shapes_and_the_lights_own_primitive_never_block)
{
    cube_with(opaque_material(), {}, false);
    EXPECT_FALSE(is_blocked(trace(start, along_x, 10.0f)));

    // An opaque square facing +z: a ray aimed at it from above is blocked unless the
    // primitive it meets is the ignored key (the sampled light's own primitive).
    SetUp();
    auto node = place("Square", square(1.0f));
    make_scene();
    update();
    set_material(node, opaque_material());
    const float4 above(0.3f, -0.4f, 2.0f, 0);
    const float4 down(0, 0, -1, 0);
    ASSERT_TRUE(is_blocked(trace(above, down, 5.0f)));

    RTCRayHit probe{};
    static_cast<RTCRay&>(probe.ray) = ray_from(above, down, 5.0f);
    probe.hit.geomID = probe.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    surface_record_t record;
    internal->intersect_record(args, probe, record);
    ASSERT_EQ(record.inst_id, instance_id(node));

    shadow_context_t keyed;
    keyed.ignored = {probe.hit.primID, probe.hit.geomID, probe.hit.instID[0]};
    EXPECT_FALSE(is_blocked(trace(above, down, 5.0f, &keyed)));
    keyed.ignored = {probe.hit.primID ^ 1u, probe.hit.geomID, probe.hit.instID[0]};  // the other triangle
    EXPECT_TRUE(is_blocked(trace(above, down, 5.0f, &keyed)));
}

// Rotated and scaled instances block where they stand in the world, not where their
// object-space shape would be.
TEST_F(shadow_test, instanced_occluders_block_in_world_space)
{
    cube_with(opaque_material(), diamond_params());
    for (const auto& k : diamond_lines)
        EXPECT_EQ(is_blocked(trace(float4(-8, k.y, 0.2f, 0), along_x, 16.0f)), k.blocked) << "y = " << k.y;
}

// The hit a transparent instanced surface is judged by is the world's: its side (front
// or back) comes from the world ray and the world normal.
TEST_F(shadow_test, sides_of_a_rotated_surface_are_those_of_the_world)
{
    auto node = place("Turned", square(1.0f), turned_square_params());
    make_scene();
    update();
    set_material(node, turned_square_material());
    for (const auto& k : turned_square_sides) {
        shadow_context_t context;
        const RTCRay ray = trace(k.from, k.towards, 10.0f, &context);
        ASSERT_FALSE(is_blocked(ray)) << k.name;
        EXPECT_EQ(context.crossings, 1) << k.name;
        EXPECT_NEAR(context.transmittance[0], k.expected, 1e-6f) << k.name;
    }
    // Outside the scaled square (|x| > 2 in the world) nothing is crossed.
    shadow_context_t context;
    trace(float4(2.5f, -3, 1.0f, 0), float4(0, 1, 0, 0), 10.0f, &context);
    EXPECT_EQ(context.crossings, 0);
}

// In a lit scene the medium inside a transparent cube attenuates the stretch between its
// faces; the crossings enter and leave the medium on the sample's top stack.
TEST_F(shadow_test, media_attenuate_between_the_surfaces_crossed)
{
    const rgb_spec sigma(1.0f, 0.5f, 0.25f);
    auto fog = uniform_medium_t::create(2, 1.0f, sigma, rgb_spec(0.0f), 0.0f);
    ASSERT_GT(fog->get_precedence(), 1);
    const float4 tint(0.8f, 0.8f, 0.8f, 0);
    cube_with(pass_material(tint, fog));

    shadow_context_t through;
    ASSERT_FALSE(is_blocked(trace(start, along_x, 10.0f, &through, true)));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(through.transmittance[i], 0.64f * std::exp(-2.0f * sigma.v[i]), 1e-5f) << i;
    EXPECT_EQ(current_medium(sample.media->top()).medium, internal->get_medium().get()) << "entered and left";

    // Unlit: no attenuation.
    shadow_context_t unlit;
    trace(start, along_x, 10.0f, &unlit, false);
    EXPECT_NEAR(unlit.transmittance[2], 0.64f, 1e-6f);

    // A ray that ends inside: the medium is entered and the stretch after the surface is
    // not attenuated.
    shadow_context_t inside;
    trace(start, along_x, 4.5f, &inside, true);
    EXPECT_EQ(inside.crossings, 1);
    EXPECT_NEAR(inside.transmittance[0], 0.8f, 1e-6f);
    EXPECT_EQ(current_medium(sample.media->top()).medium, fog.get());
}

// A ray through the middle of a face runs along the edge its two triangles share: it
// crosses the face once, not twice.
TEST_F(shadow_test, a_face_crossed_on_its_diagonal_counts_once)
{
    auto fog = uniform_medium_t::create(2, 1.0f, rgb_spec(0.5f), rgb_spec(0.0f), 0.0f);
    cube_with(pass_material(float4(0.5f, 0.5f, 0.5f, 0), fog));
    shadow_context_t context;
    ASSERT_FALSE(is_blocked(trace(float4(-5, 0, 0, 0), along_x, 10.0f, &context, true)));
    EXPECT_EQ(context.crossings, 2);
    EXPECT_NEAR(context.transmittance[0], 0.25f * std::exp(-1.0f), 1e-6f);
    EXPECT_EQ(current_medium(sample.media->top()).medium, internal->get_medium().get());
}

// From the Russian-roulette depth on, every crossing lowers the pass-through density by
// the probability that roulette would have kept the path.
TEST_F(shadow_test, roulette_depth_scales_the_pass_through_density)
{
    cube_with(pass_material(float4(0.25f, 0.25f, 0.25f, 0)));
    shadow_context_t early;
    trace(start, along_x, 10.0f, &early, false, 1);
    EXPECT_FLOAT_EQ(early.density, 1.0f);
    shadow_context_t late;
    trace(start, along_x, 10.0f, &late, false, 2);
    // First face: N = 1, survival √0.25 = 0.5; second: N = 0.25/0.5, survival again 0.5.
    EXPECT_NEAR(late.density, 0.25f, 1e-6f);
    EXPECT_NEAR(late.transmittance[0], 0.0625f, 1e-7f);
}

} // namespace
