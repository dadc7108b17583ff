#pragma once

// Principled surfaces for the material tests: constant parameter textures and the record the
// scene translation fills for a material without any parameter given.

#include "bsdf/principled.h"
#include "ids.h"
#include "surface/null_displacement.h"
#include "textures/color.h"
#include "textures/float_texture.h"

namespace principled_fixture {

using namespace VORTA_NS;

inline plexo::iptr<i_surface_numeric_t> numeric(float v)
{
    plexo::iptr<i_param_t> t;
    VORTA_NS::float_t::create(t, v);
    return plexo::iptr<i_surface_numeric_t>::query(t, iid_surface_numeric);
}

inline plexo::iptr<i_surface_spectrum_t> colour(float r, float g, float b)
{
    plexo::iptr<i_param_t> t;
    color_t::create(t, float4(r, g, b, b));
    return plexo::iptr<i_surface_spectrum_t>::query(t, iid_surface_spectrum);
}

// The record the scene translation fills for a material without any parameter given.
inline principled_params_t defaults()
{
    principled_params_t p;
    p.normal = plexo::iptr<i_normal_displacement_t>::query(null_displacement_t::create(), iid_normal_displacement);
    p.basecolor = colour(0.7f, 0.7f, 0.7f);
    p.subsurface = numeric(0.0f);
    p.subsurface_radius = numeric(0.2f);
    p.subsurface_color = colour(0.8f, 0.3f, 0.2f);
    p.metallic = numeric(0.0f);
    p.specular = numeric(0.5f);
    p.specular_tint = numeric(0.0f);
    p.roughness = numeric(0.5f);
    p.anisotropy = numeric(0.0f);
    p.anisotropy_rotation = numeric(0.0f);
    p.sheen = numeric(0.0f);
    p.sheen_tint = numeric(0.0f);
    p.clearcoat = numeric(0.0f);
    p.clearcoat_roughness = numeric(0.03f);
    p.clearcoat_normal = p.normal;
    p.opacity = numeric(1.0f);
    p.mask = numeric(1.0f);
    p.mask_threshold = numeric(0.1f);
    p.transmission_roughness = numeric(0.0f);
    return p;
}

} // namespace principled_fixture
