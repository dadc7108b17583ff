#pragma once

// The 20 parameter objects of a principled surface, each a texture or normal-perturbation
// object evaluated at a hit. The scene translation fills every one (with a constant where
// the material gives none). Members are released in reverse order, from
// transmission_roughness back to normal.

#include "base/i_displacement.h"
#include "base/i_texture.h"
#include "bsdf/principled_builder.h"

namespace VORTA_NS {

struct principled_params_t {
    plexo::iptr<i_normal_displacement_t> normal;
    plexo::iptr<i_surface_spectrum_t> basecolor;
    plexo::iptr<i_surface_numeric_t> subsurface;
    plexo::iptr<i_surface_numeric_t> subsurface_radius;
    plexo::iptr<i_surface_spectrum_t> subsurface_color;
    plexo::iptr<i_surface_numeric_t> metallic;
    plexo::iptr<i_surface_numeric_t> specular;
    plexo::iptr<i_surface_numeric_t> specular_tint;
    plexo::iptr<i_surface_numeric_t> roughness;
    plexo::iptr<i_surface_numeric_t> anisotropy;
    plexo::iptr<i_surface_numeric_t> anisotropy_rotation;
    plexo::iptr<i_surface_numeric_t> sheen;
    plexo::iptr<i_surface_numeric_t> sheen_tint;
    plexo::iptr<i_surface_numeric_t> clearcoat;
    plexo::iptr<i_surface_numeric_t> clearcoat_roughness;
    plexo::iptr<i_normal_displacement_t> clearcoat_normal;
    plexo::iptr<i_surface_numeric_t> opacity;
    plexo::iptr<i_surface_numeric_t> mask;
    plexo::iptr<i_surface_numeric_t> mask_threshold;
    plexo::iptr<i_surface_numeric_t> transmission_roughness;
};

// Evaluates at the record's hit, with its context, the parameters that enter the lobes (a
// null parameter leaves the record's value as it stands):
// basecolor, metallic, anisotropy, anisotropy_rotation, roughness, transmission_roughness,
// specular, specular_tint, clearcoat and clearcoat_roughness, in that order.
void evaluate_lobe_params(const principled_params_t& p, principled_eval_t& e);

// The cut-out test's two values; the mask is evaluated as the hit's derivatives stand.
void evaluate_mask(const principled_params_t& p, principled_eval_t& e);

void evaluate_opacity(const principled_params_t& p, principled_eval_t& e);

} // namespace VORTA_NS
