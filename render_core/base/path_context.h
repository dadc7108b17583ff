#pragma once

// The per-path context the integrators hand to the BSDF makers, textures and media. The
// integrators own it and fill it; the layers below only read it.

#include "vorta_ns.h"

#include "sys/memory_pool.h"

namespace VORTA_NS {

struct i_sampler_t;
struct path_media_t; // the path's medium stack (base/path_media.h)

struct path_context_t {
    sys::sample_pool* pool = nullptr; // the render thread's per-sample pool
    path_media_t* media = nullptr;
    i_sampler_t* sampler = nullptr;
    // The largest roughness sampled at the hits before the previous one; glossy lobes are
    // made at least this rough.
    float roughness_floor = 0.0f;
};

} // namespace VORTA_NS
