#pragma once

// The five evaluation interfaces of every texture. The same object answers all five; each
// interface's operations have their own names so that one class can implement them all.

#include "vorta_ns.h"

#include "plexo/unknown.h"

namespace VORTA_NS {

struct tex2d_query_t;       // uv, footprint, float out, context
struct tex2d_ref_query_t;   // pointers: uv, footprint, value out, [derivatives out], context
struct tex_surface_query_t; // pointers: hit, value out, context

struct i_2d_numeric_t : plexo::i_unknown_t {
    virtual void lookup(const tex2d_query_t& query) = 0;
    virtual void lookup_derivatives(const tex2d_ref_query_t& query) = 0;
};

struct i_2d_spectrum_t : plexo::i_unknown_t {
    // The luminance of the texture's average, 0 for a black texture.
    virtual float mean() = 0;
    virtual void lookup_spectrum(const tex2d_ref_query_t& query) = 0;
};

struct i_surface_spectrum_t : plexo::i_unknown_t {
    virtual void evaluate_spectrum(const tex_surface_query_t& query) = 0;
};

struct i_surface_numeric_t : plexo::i_unknown_t {
    virtual void evaluate_numeric(const tex_surface_query_t& query) = 0;
};

struct i_surface_normal_t : plexo::i_unknown_t {
    virtual void evaluate_normal(const tex_surface_query_t& query) = 0;
};

} // namespace VORTA_NS
