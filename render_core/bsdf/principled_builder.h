#pragma once

// Turns the principled parameters evaluated at one hit into one BSDF: four lobe slots in
// the order diffuse, base, transmission, coat, each absent, glossy or delta, give one of
// 48 types (46 composites and the two singles of a base alone).
//
//   slot          present when                              glossy when
//   diffuse       diffuse_weight·luminance > 1e-5 and       (always glossy: disney_diffuse)
//                 roughness > 0.01
//   base          always                                    roughness >= 0.03
//   transmission  transmission_weight >= 0.001              1 − (1 − roughness)(1 − transmission_roughness) >= 0.03;
//                                                           else refracting when |eta − 1| > 0.001, straight otherwise
//   coat          clearcoat > 1e-5                          clearcoat_roughness >= 0.03
//
// The path's roughness floor raises only the alpha of a lobe already chosen glossy.

#include "bsdf/bsdf.h"

namespace VORTA_NS {

struct surface_record_t;
struct path_context_t;

// The per-hit working record of the principled material: the makers start it, the
// builder completes it. Lives on the calling thread's stack for one call.
struct principled_eval_t {
    path_context_t* ctx = nullptr;
    surface_record_t* hit = nullptr;
    bsdf_frame_t frame{float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 1), float4(0.0f), float4(0.0f)};
    float eta = 1.0f; // index on the incident side over the index beyond
    rgb_spec eta_rgb{1.0f};
    rgb_spec basecolor{0.7f};
    float metallic = 0.0f;
    float opacity = 1.0f;
    float mask = 1.0f;
    float mask_threshold = 0.1f;
    float transmission_roughness = 0.0f;
    float anisotropy = 0.0f;
    float anisotropy_rotation = 0.0f; // in turns
    float roughness = 0.5f;
    float specular = 0.5f;
    float specular_tint = 0.0f;
    float clearcoat = 0.0f;
    float clearcoat_roughness = 0.03f;
    // Derived by the builder.
    float diffuse_weight = 0.0f;
    float transmission_weight = 0.0f;
    float specular_weight = 0.0f;
    float luminance = 0.0f;
    rgb_spec tint{1.0f};
};

// Replaces non-finite and out-of-range evaluated inputs by the nearest meaningful value
// (colours and weights at least 0, fractions in [0, 1], an index of at most 0 by 1), so that
// no texture value can make a lobe produce non-numbers.
void sanitize_principled_inputs(principled_eval_t& e) noexcept;

// Rotates the frame's s and t about n by 2π·anisotropy_rotation when the material is
// anisotropic and rotated.
void rotate_anisotropy_frame(principled_eval_t& e) noexcept;

// Derived values, the lobe choice and the placement in the pool (the evaluated parameters
// and the frame must be in the record). `ng` is the hit's geometric normal.
i_bsdf* place_principled_bsdf(principled_eval_t& e, const float4& ng, float roughness_floor, sys::sample_pool& pool);

} // namespace VORTA_NS
