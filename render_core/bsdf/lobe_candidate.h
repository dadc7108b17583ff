#pragma once

// What one lobe hands a composite's sampling fold: its candidate direction with pdf,
// weight and roughness, and the selection weights by which the fold picks a lobe.

#include "bsdf/bsdf_math.h"
#include "bsdf/spectrum.h"

namespace VORTA_NS {

// The four sampling forms, named after the slots that use them.
enum class sample_variant {
    with_reverse,         // radiance transport, with the reverse direction (slot 2)
    radiance,             // radiance transport (slot 3)
    adjoint_with_reverse, // importance transport, with the reverse direction (slot 4)
    adjoint,              // importance transport (slot 5)
};

constexpr bool is_adjoint(sample_variant v) noexcept
{
    return v == sample_variant::adjoint || v == sample_variant::adjoint_with_reverse;
}
constexpr bool has_reverse(sample_variant v) noexcept
{
    return v == sample_variant::with_reverse || v == sample_variant::adjoint_with_reverse;
}

struct lobe_candidate {
    float4 wi;             // local coordinates
    rgb_spec weight{0.0f}; // value over pdf
    rgb_spec reverse_weight{0.0f};
    float pdf = 0.0f;
    float reverse_pdf = 0.0f;
    float roughness = 0.0f;
    float selection = 0.0f; // weight of the lobe in the pick
    float reverse_selection = 0.0f;
    int flags = 0;
    bool valid = false;
};

} // namespace VORTA_NS
