#pragma once

// The BSDF of one surface hit: a small object built for that hit in the render thread's
// memory pool and dropped with every other BSDF of the path when the pool is reset.
// Integrators use it only through the 11 operations of i_bsdf. Each operation fills a
// query record of pointers into the caller's storage: it first resets its outputs
// (valid true, results zero), afterwards only clears `valid`, and always runs to its end.
// Callers read nothing but `valid` from an invalid answer.
//
// Lobe flags (bsdf_math.h): one side bit (0x01 reflection, 0x02 transmission) and one kind
// bit (0x08 diffuse, 0x10 glossy, 0x20 specular, 0x40 straight). A lobe takes part in a
// query when (mask & flags) == flags.
//
// Radiance transport (eval, sample_with_reverse, sample) carries the cosine of wi;
// importance transport (eval_adjoint, the two adjoint samplers) the cosine of wo and the
// factor |wi·ng| / |wo·ng|. Geometric guards and the reflection/transmission choice use
// the geometric normal ng, lobe cosines the shading normal n.

#include "bsdf/bsdf_math.h"
#include "bsdf/spectrum.h"
#include "sys/memory_pool.h"

#include <new>

namespace VORTA_NS {

struct i_sampler_t;

// The shading frame a sample hands back: tangent, bitangent, normal and the normal's
// derivatives with respect to the surface parameters.
struct bsdf_frame_t {
    float4 s, t, n, dndu, dndv;
};

struct bsdf_sample_t {
    float4 wi; // world space
    float pdf; // solid-angle density
};

struct bsdf_eval_query_t {
    const float4* wo;            // in: world space, pointing away from the surface
    const float4* wi;            // in: world space, pointing away from the surface
    const int* lobe_mask;        // in
    rgb_spec* value;             // out: BSDF times the transport's cosine factor
    float* pdf;                  // out: density of drawing wi from wo
    bool* valid;                 // out
    i_sampler_t* const* sampler; // in: points for the glossy lobes' selection estimates
};

struct bsdf_sample_query_t {
    const float4* wo;            // in
    const math::vec2f* u;        // in: the point every lobe samples from, in [0, 1)²
    const float* u_lobe;         // in: picks the lobe of a composite, in [0, 1)
    const int* lobe_mask;        // in
    bsdf_sample_t* sample;       // out
    rgb_spec* weight;            // out: value times cosine factor over pdf
    int* sampled_lobe;           // out: flags of the lobe that drew the direction
    bsdf_frame_t* frame;         // out
    float* roughness;            // out
    bool* valid;                 // out
    i_sampler_t* const* sampler; // in
    rgb_spec* reverse_weight;    // out, the two samplers with reverse outputs only
    float* reverse_pdf;          // out, likewise
};

struct bsdf_albedo_query_t {
    const float4* wo;
    const int* lobe_mask;
    rgb_spec* albedo;
    bool* valid;
    i_sampler_t* const* sampler;
};

struct bsdf_roughness_query_t {
    const int* lobe_mask;
    float* roughness;
    bool* valid;
    i_sampler_t* const* sampler;
};

// The 11 operations, nothing else: no destructor, no reference count.
struct i_bsdf {
    virtual void eval(const bsdf_eval_query_t& q) const = 0;
    virtual void eval_adjoint(const bsdf_eval_query_t& q) const = 0;
    virtual void sample_with_reverse(const bsdf_sample_query_t& q) const = 0;
    virtual void sample(const bsdf_sample_query_t& q) const = 0;
    virtual void sample_adjoint_with_reverse(const bsdf_sample_query_t& q) const = 0;
    virtual void sample_adjoint(const bsdf_sample_query_t& q) const = 0;
    virtual void albedo(const bsdf_albedo_query_t& q) const = 0;
    virtual void roughness(const bsdf_roughness_query_t& q) const = 0;
    virtual int count_lobes(int lobe_mask) const = 0;
    virtual const float4* geometric_normal() const = 0;
    virtual const float4* shading_normal() const = 0;

protected:
    ~i_bsdf() = default;
};

// What every BSDF holds: the unit geometric normal and the shading frame. s, t, n are
// orthonormal; the local coordinates of v are (v·s, v·t, v·n). A BSDF owns nothing and
// never changes once built.
struct bsdf : i_bsdf {
    float4 ng;
    float4 s, t, n;
    float4 dndu, dndv;

    bsdf() = default;
    bsdf(const float4& ng_, const bsdf_frame_t& f) : ng(ng_), s(f.s), t(f.t), n(f.n), dndu(f.dndu), dndv(f.dndv) {}

    const float4* geometric_normal() const final { return &ng; }
    const float4* shading_normal() const final { return &n; }

    float4 local(const float4& v) const noexcept { return to_local(v, s, t, n); }
    float4 world(const float4& l) const noexcept { return from_local(l, s, t, n); }
    bsdf_frame_t frame() const noexcept { return {s, t, n, dndu, dndv}; }

protected:
    ~bsdf() = default;
};

// Storage for one BSDF of `size` bytes in the path's pool, aligned to 32 bytes.
inline void* allocate_bsdf(sys::sample_pool& pool, std::size_t size) { return pool.allocate(size, 32); }

// Places a BSDF of type B, built from the arguments, in the pool.
template <class B, class... Args>
B* place_bsdf(sys::sample_pool& pool, Args&&... args)
{
    static_assert(alignof(B) <= 32);
    return new (allocate_bsdf(pool, sizeof(B))) B(static_cast<Args&&>(args)...);
}

} // namespace VORTA_NS
