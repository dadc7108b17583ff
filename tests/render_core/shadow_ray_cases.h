#pragma once

// Scenes and cases that every shadow-ray tracer must answer alike: tinted surfaces pass
// their transmittance, instanced occluders under rotation and scale block where they stand
// in the world, and the side of a turned surface is the world's.

#include "ray_services_support.h"

#include <cmath>

namespace ray_services {

// Tints of a pass-through cube crossed through two faces: its transmittance is tint², and
// the ray is blocked once every channel of that falls to 1e-6 or below.
struct tint_case {
    const char* name;
    float4 tint;
    bool passes;
};
inline const tint_case cube_tints[] = {
    {"grey", float4(0.5f, 0.8f, 1.0f, 0), true},
    {"dark but above the floor", float4(0.0011f, 0.0011f, 0.0011f, 0), true},  // 1.21e-6 after two faces
    {"below the floor", float4(0.0009f, 0.0009f, 0.0009f, 0), false},         // 8.1e-7
    {"one channel through", float4(1e-4f, 1e-4f, 0.5f, 0), true},
};

// The unit cube scaled by 3 and turned 45° about z: a diamond in xy reaching 3√2 ≈ 4.24.
inline plexo::any_map diamond_params()
{
    const float c = 3.0f * std::sqrt(0.5f);
    return matrix_params(placement({c, c, 0}, {-c, c, 0}, {0, 0, 3}, {0, 0, 0}));
}

// Rays from (−8, y, 0.2) along +x for 16 units past the diamond.
struct diamond_line_case {
    float y;
    bool blocked;
};
inline constexpr diamond_line_case diamond_lines[] = {{0.0f, true},  {2.5f, true},   {3.5f, true},
                                                      {4.5f, false}, {-3.9f, true}, {-4.4f, false}};

// The square of half side 1 with its +z normal turned to −y (90° about x), scaled by 2 and
// moved up by 1; its front passes 0.5, its back 0.25.
inline plexo::any_map turned_square_params()
{
    return matrix_params(placement({2, 0, 0}, {0, 0, 2}, {0, -2, 0}, {0, 0, 1}));
}

inline plexo::iptr<i_material_t> turned_square_material()
{
    return make_material(test_scattering_t::create(test_scattering_t::pass, float4(0.5f, 0.5f, 0.5f, 0)),
                         test_scattering_t::create(test_scattering_t::pass, float4(0.25f, 0.25f, 0.25f, 0)));
}

struct side_case {
    const char* name;
    float4 from, towards;
    float expected;
};
inline const side_case turned_square_sides[] = {
    {"arriving on the front (from −y)", float4(0.3f, -3, 1.4f, 0), float4(0, 1, 0, 0), 0.5f},
    {"arriving on the back (from +y)", float4(0.3f, 3, 1.4f, 0), float4(0, -1, 0, 0), 0.25f},
    {"obliquely on the front", float4(-1.0f, -3, 0.2f, 0), float4(0.5f, 3, 0.5f, 0), 0.5f},
};

} // namespace ray_services
