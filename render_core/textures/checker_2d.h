#pragma once

// A texture alternating between two textures in unit squares of its mapped coordinates:
// k = floor(u') + floor(v'); even k asks operand A, odd k operand B, with the query the
// checker received (the operand applies its own mapping to the unmapped coordinate).

#include "vorta_ns.h"

#include "base/texture.h"
#include "textures/i_uvw_mapping.h"

namespace VORTA_NS {

class checker_2d_t final : public texture_t {
public:
    // out receives the checker holding one reference. An interface that an operand does not
    // answer reads as 0 (value and colour) or as the unperturbed normal (0, 0, 1); a mapping
    // that does not answer maps as the identity.
    static void create(plexo::iptr<i_param_t>& out, const plexo::iptr<plexo::i_unknown_t>& operand_a,
                       const plexo::iptr<plexo::i_unknown_t>& operand_b,
                       const plexo::iptr<plexo::i_unknown_t>& mapping);

    void lookup(const tex2d_query_t& query) override;
    void lookup_derivatives(const tex2d_ref_query_t& query) override;
    // (mean of A + mean of B) / 2.
    float mean() override;
    void lookup_spectrum(const tex2d_ref_query_t& query) override;
    void evaluate_spectrum(const tex_surface_query_t& query) override;
    void evaluate_numeric(const tex_surface_query_t& query) override;
    void evaluate_normal(const tex_surface_query_t& query) override;

    // Whether the mapped point (u, v) lies in a square of operand B. A point whose floors
    // are not finite 32-bit integers counts as operand A.
    static bool odd_square(float u, float v) noexcept;

private:
    checker_2d_t(const plexo::iptr<plexo::i_unknown_t>& a, const plexo::iptr<plexo::i_unknown_t>& b,
                 const plexo::iptr<plexo::i_unknown_t>& mapping);

    bool odd_2d(const float* uv, path_context_t* context) const;
    bool odd_hit(const tex_surface_query_t& query) const;

    plexo::iptr<i_2d_numeric_t> m_numeric_a, m_numeric_b;
    plexo::iptr<i_2d_spectrum_t> m_spectrum_a, m_spectrum_b;
    plexo::iptr<i_surface_spectrum_t> m_surface_spectrum_a, m_surface_spectrum_b;
    plexo::iptr<i_surface_normal_t> m_surface_normal_a, m_surface_normal_b;
    plexo::iptr<i_surface_numeric_t> m_surface_numeric_a, m_surface_numeric_b;
    plexo::iptr<i_uvw_mapping_t> m_uv_mapping;
    plexo::iptr<i_surface_uvw_mapping_t> m_surface_mapping;
};

} // namespace VORTA_NS
