#pragma once

// Importance sampling of texture coordinates in proportion to a texture's luminance.
// Densities are per unit area of the (u, v) square. Callers discard samples whose density
// is 0 (a texture without a distribution gives only such samples).

#include "vorta_ns.h"

#include "plexo/unknown.h"
#include "textures/texture_queries.h"

namespace VORTA_NS {

// Image textures: sample writes (u, v); the density comes from pdf.
struct i_2d_samplable_t : plexo::i_unknown_t {
    virtual void sample(const sample_2d_query_t& query) = 0;
    virtual void pdf(const pdf_2d_query_t& query) = 0;
};

// Environment textures over latitude-longitude pictures (luminance times solid angle).
struct i_latlong_samplable_t : plexo::i_unknown_t {
    // The mean (u, v) of 1000 fixed samples, written to uv[0..1]; returns uv.
    virtual float* mean_sample_uv(float* uv) = 0;
    // Writes (u, v, density) and returns the density.
    virtual float sample(const sample_2d_query_t& query) = 0;
    virtual void pdf(const pdf_2d_query_t& query) = 0;
};

} // namespace VORTA_NS
