#pragma once

// The layout classes of the environment textures, for the files that instantiate them.

#include "textures/env_texture.h"
#include "textures/image_texture_base.h"
#include "textures/texture_queries.h"

namespace VORTA_NS {

template <typename P>
class env_texture_of final : public image_texture_base<P>, public env_texture_t {
    using base = image_texture_base<P>;

public:
    env_texture_of(const plexo::iptr<i_image_t>& image, const simd::float4& multiplier)
        : base(image->get_levels(), multiplier), env_texture_t(image)
    {
    }

    const gilext::tiled_levels_t& get_levels() const override { return base::levels(); }

    float mean() override { return base::mean_luminance(); }

    // The record's own (u, v) and footprint (no mapping); (r·m0, g·m1, b·m2, b·m2).
    void lookup_spectrum(const tex2d_ref_query_t& q) override
    {
        const simd::float4 d1(q.footprint[0], q.footprint[1], 0.0f, 0.0f);
        const simd::float4 d2(q.footprint[2], q.footprint[3], 0.0f, 0.0f);
        const simd::float4 c = base::filtered(q.uv[0], q.uv[1], d1, d2, &base::colour) * base::m_multiplier;
        simd::shuffle<0, 1, 2, 2>(c).storeu(q.value);
    }
};

template <typename P>
env_texture_t* new_env_texture(const plexo::iptr<i_image_t>& image, const simd::float4& multiplier)
{
    return new env_texture_of<P>(image, multiplier);
}

} // namespace VORTA_NS

#define VORTA_INSTANTIATE_ENV_TEXTURE(P) \
    template env_texture_t* new_env_texture<P>(const plexo::iptr<i_image_t>&, const simd::float4&);
