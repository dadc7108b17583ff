#pragma once

// Clay-style shading of scenes without lights: at a hit with a diffuse lobe, cosine-
// weighted probe rays of limited length look for nearby occluders, and the hit adds its
// diffuse reflectance times the unoccluded fraction.

#include "vorta_ns.h"

#include "base/path_context.h"
#include "base/surface_record.h"
#include "bsdf/bsdf.h"
#include "math/vec.h"
#include "rtc/embree.h"
#include "simd/float4.h"

namespace VORTA_NS {

struct i_scene_t;

struct probe_request_t {
    const i_scene_t* scene = nullptr;
    int count = 0;                         // probe rays at this hit (the pass's probe count)
    float length = 0;                      // far distance of every probe ray
    const math::vec2f* probe_2d = nullptr; // count points (azimuth, height) of the sample
    const surface_record_t* hit = nullptr;
    const RTCRay* ray = nullptr; // the ray that reached the hit (direction, time)
    simd::float4 position;       // the path's offset position at the hit
    const i_bsdf* bsdf = nullptr;
    simd::float4 throughput{1, 1, 1, 1};
    int scatter_count = 0;
    path_context_t* sample = nullptr; // pool, medium state (probe crossings toggle its top stack)
};

// The unoccluded fraction of the probe rays (0 when none is traced).
float probe_unoccluded_fraction(const probe_request_t& request);

// radiance += albedo of the diffuse reflection lobes ⊙ throughput · unoccluded fraction.
// Nothing happens unless the BSDF has a diffuse lobe (mask 15) and count > 0.
void add_probe_occlusion(const probe_request_t& request, simd::float4& radiance);

} // namespace VORTA_NS
