#pragma once

// Image textures: a loaded image presented as a texture (filtered scalar, gradient and
// colour lookups in the plane and at surface hits, normal-map decoding, the mean
// luminance, importance sampling by luminance). One class per pixel layout, chosen by the
// factory from the layout of the image's level 0; the layout classes differ only in how a
// texel decodes (images/texel_decode.h). Textures never change after creation, so any
// number of threads look them up at once.

#include "vorta_ns.h"

#include "base/texture.h"
#include "images/i_image.h"
#include "sampling/regular_distribution_2d.h"
#include "textures/i_samplable.h"
#include "textures/i_uvw_mapping.h"

#include <memory>
#include <mutex>

namespace VORTA_NS {

class image_texture_t : public texture_t, public i_2d_samplable_t {
public:
    // out receives the texture holding one reference, or null when the image has no levels.
    // Every layout of the image library has a class; the 32-bit float layouts read linearly.
    // `mapping` should answer i_uvw_mapping_t and i_surface_uvw_mapping_t; an interface it
    // does not answer maps as the identity.
    static void create(plexo::iptr<i_param_t>& out, const plexo::iptr<i_image_t>& image, const simd::float4& multiplier,
                       const plexo::iptr<plexo::i_unknown_t>& mapping);

    // Answers i_2d_samplable_t (fetching the image's distribution on the first such query),
    // then the texture interfaces and i_param_t.
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    virtual const gilext::tiled_levels_t& get_levels() const = 0;

    // (u, v) with density proportional to the image's luminance; (0, 0) when the texture
    // has no distribution (the density there is 0).
    void sample(const sample_2d_query_t& query) override;
    void pdf(const pdf_2d_query_t& query) override;

protected:
    image_texture_t(const plexo::iptr<i_image_t>& image, const plexo::iptr<plexo::i_unknown_t>& mapping);
    ~image_texture_t() override;

    // Step 1 of the 2D lookups: (u, v, 0, 0) and the footprint through the uv mapping.
    void map_2d(const float* uv, const float* footprint, simd::float4& p, simd::float4& d1, simd::float4& d2,
                path_context_t* context) const;
    // The surface lookups' step 1: the hit's coordinates and derivatives through the
    // surface mapping.
    void map_hit(const tex_surface_query_t& query, simd::float4& p, simd::float4& d1, simd::float4& d2) const;
    // A gradient with respect to the mapped coordinates back to the caller's.
    simd::float4 map_gradient(const simd::float4& g, path_context_t* context) const;

private:
    plexo::iptr<i_image_t> m_image;
    std::once_flag m_distribution_once;
    std::shared_ptr<regular_distribution_2d> m_distribution;
    plexo::iptr<i_uvw_mapping_t> m_uv_mapping;
    plexo::iptr<i_surface_uvw_mapping_t> m_surface_mapping;
};

// The layout class of pixel type P, made by the factory (instantiated per layout).
template <typename P>
image_texture_t* new_image_texture(const plexo::iptr<i_image_t>& image, const simd::float4& multiplier,
                                   const plexo::iptr<plexo::i_unknown_t>& mapping);

} // namespace VORTA_NS
