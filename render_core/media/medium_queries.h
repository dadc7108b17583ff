#pragma once

// The query records of the media and the phase-function interface. Queries are records of
// pointers into the caller's storage.

#include "vorta_ns.h"

#include "bsdf/bsdf.h"
#include "bsdf/spectrum.h"
#include "rtc/embree.h"

namespace VORTA_NS {

struct path_context_t;

// Distance sampling along one ray segment [0, tfar].
struct medium_sample_query_t {
    const RTCRay* ray;       // in: tfar
    float* distance;         // out: the distance reached
    rgb_spec* weight;        // out: transmittance (times σs at a scattering event) over pdf
    float* pdf;              // out
    path_context_t* context; // in: its sampler gives the numbers, its pool holds the phase function
};

// The transmittance of a shadow segment [tnear, tfar].
struct medium_transmittance_query_t {
    const RTCRay* ray;
    rgb_spec* transmittance; // out
    float* mean;             // out: the channels' mean
    const path_context_t* context;
};

// Scattering at a point inside a medium. Both directions point away from the point (wo
// towards where the path came from). Phase objects live in the path's pool: no destructor,
// no reference count.
struct i_phase {
    // Value and density of scattering between wo and wi.
    virtual rgb_spec& eval(rgb_spec& out, const float4& wo, const float4& wi, float* pdf,
                           const path_context_t& context) const = 0;
    // Draws wi from u; `out` receives wi and its pdf, `flags` the lobe flags of the draw.
    virtual rgb_spec& sample(rgb_spec& weight, const float4& wo, const float u[2], bsdf_sample_t& out, int* flags,
                             const path_context_t& context) const = 0;

protected:
    ~i_phase() = default;
};

} // namespace VORTA_NS
