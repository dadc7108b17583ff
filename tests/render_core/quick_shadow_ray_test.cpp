// The quick renderers' shadow and occlusion rays in real scenes: tinted surfaces pass
// their transmittance, opaque ones block, and instanced surfaces are judged where they
// stand in the world, with the world's sides.

#include "ray_services_support.h"
#include "shadow_ray_cases.h"

#include "integrators/quick_shading.h"
#include "integrators/shadow_ray.h"

#include <gtest/gtest.h>

namespace {

using namespace ray_services;

class quick_shadow_test : public ray_services_scene {
protected:
    // Traces a ray from `from` along `towards` for `length` through a fresh context.
    RTCRay trace(float4 from, float4 towards, float length, quick_shadow_context_t* out = nullptr)
    {
        quick_shadow_context_t context;
        context.sample = &sample_context();
        RTCRay ray = ray_from(from, towards, length);
        trace_quick_shadow_ray(*internal, context, ray);
        if (out)
            *out = context;
        return ray;
    }

    // A cube [-1, 1]³ at the origin (under `transform_params`) with `material`.
    void cube_with(const plexo::iptr<i_material_t>& material, const plexo::any_map& transform_params = {})
    {
        auto node = place("Cube", cube(-1, 1), transform_params);
        make_scene();
        update();
        set_material(node, material);
    }
};

// Off the faces' diagonals, so that each face is crossed in exactly one triangle.
const float4 start(-5, 0.3f, -0.45f, 0);
const float4 along_x(1, 0, 0, 0);

TEST_F(quick_shadow_test, tinted_surfaces_pass_their_transmittance_and_opaque_ones_block)
{
    for (const auto& c : cube_tints) {
        SetUp();
        cube_with(pass_material(c.tint));
        quick_shadow_context_t context;
        const RTCRay ray = trace(start, along_x, 10.0f, &context);
        ASSERT_EQ(!is_blocked(ray), c.passes) << c.name;
        if (!c.passes)
            continue;
        EXPECT_EQ(ray.tfar, 10.0f) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(context.transmittance[i], c.tint[i] * c.tint[i], 1e-6f * (1 + c.tint[i])) << c.name << i;
    }

    SetUp();
    cube_with(opaque_material());
    EXPECT_TRUE(is_blocked(trace(start, along_x, 10.0f)));
    EXPECT_FALSE(is_blocked(trace(start, along_x, 3.5f))) << "a ray that ends before the cube";
}

// A scaled and rotated instance blocks where it stands in the world, not where its
// object-space shape would be.
TEST_F(quick_shadow_test, instanced_occluders_block_in_world_space)
{
    cube_with(opaque_material(), diamond_params());
    for (const auto& k : diamond_lines)
        EXPECT_EQ(is_blocked(trace(float4(-8, k.y, 0.2f, 0), along_x, 16.0f)), k.blocked) << "y = " << k.y;
}

// The side (front or back) of a tinted instanced surface comes from the world ray and the
// world normal: each side has its own tint.
TEST_F(quick_shadow_test, sides_of_a_rotated_surface_are_those_of_the_world)
{
    auto node = place("Turned", square(1.0f), turned_square_params());
    make_scene();
    update();
    set_material(node, turned_square_material());
    for (const auto& k : turned_square_sides) {
        quick_shadow_context_t context;
        ASSERT_FALSE(is_blocked(trace(k.from, k.towards, 10.0f, &context))) << k.name;
        EXPECT_NEAR(context.transmittance[0], k.expected, 1e-6f) << k.name;
    }
    // Outside the scaled square (|x| > 2 in the world) nothing is crossed.
    quick_shadow_context_t outside;
    ASSERT_FALSE(is_blocked(trace(float4(2.5f, -3, 1.0f, 0), float4(0, 1, 0, 0), 10.0f, &outside)));
    EXPECT_EQ(outside.transmittance[0], 1.0f);
}

} // namespace
