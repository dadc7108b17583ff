#pragma once

// A constant colour texture (r, g, b, a). Its scalar is a luminance: 0.212671 r +
// 0.71516 g + 0.072169 b in the 2D interfaces, 0.2126 r + 0.7152 g + 0.0722 b at surface
// hits. The colour and normal lookups write the four floats as they are.

#include "vorta_ns.h"

#include "base/texture.h"
#include "simd/float4.h"

namespace VORTA_NS {

class color_t final : public texture_t {
public:
    static void create(plexo::iptr<i_param_t>& out, const simd::float4& colour);

    void lookup(const tex2d_query_t& query) override;
    void lookup_derivatives(const tex2d_ref_query_t& query) override;
    float mean() override;
    void lookup_spectrum(const tex2d_ref_query_t& query) override;
    void evaluate_spectrum(const tex_surface_query_t& query) override;
    void evaluate_numeric(const tex_surface_query_t& query) override;
    void evaluate_normal(const tex_surface_query_t& query) override;

    const simd::float4& colour() const { return m_colour; }

private:
    explicit color_t(const simd::float4& colour) : m_colour(colour) {}

    simd::float4 m_colour;
};

} // namespace VORTA_NS
