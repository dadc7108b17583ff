#pragma once

#include "vorta_ns.h"

#include "base/i_material.h"

namespace VORTA_NS {

// A geometry's material: front and back scattering (the same object for a one-sided
// material), displacement, the medium behind the surface, front and back emission.
// Immutable after construction; any field may be empty when given empty.
class material_t final : public i_material_t {
public:
    static void create(plexo::iptr<i_material_t>& out, const plexo::iptr<i_surface_scattering_t>& front_scattering,
                       const plexo::iptr<i_surface_scattering_t>& back_scattering,
                       const plexo::iptr<i_vertex_displacement_t>& displacement, const plexo::iptr<i_medium_t>& medium,
                       const plexo::iptr<i_surface_emission_t>& front_emission,
                       const plexo::iptr<i_surface_emission_t>& back_emission);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    const plexo::iptr<i_surface_scattering_t>& get_front_scattering() const override { return m_front_scattering; }
    const plexo::iptr<i_surface_scattering_t>& get_back_scattering() const override { return m_back_scattering; }
    const plexo::iptr<i_vertex_displacement_t>& get_displacement() const override { return m_displacement; }
    const plexo::iptr<i_medium_t>& get_medium() const override { return m_medium; }
    const plexo::iptr<i_surface_emission_t>& get_front_emission() const override { return m_front_emission; }
    const plexo::iptr<i_surface_emission_t>& get_back_emission() const override { return m_back_emission; }

    i_bsdf* make_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) const override;
    i_bsdf* make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) const override;

private:
    material_t(const plexo::iptr<i_surface_scattering_t>& front_scattering,
               const plexo::iptr<i_surface_scattering_t>& back_scattering,
               const plexo::iptr<i_vertex_displacement_t>& displacement, const plexo::iptr<i_medium_t>& medium,
               const plexo::iptr<i_surface_emission_t>& front_emission,
               const plexo::iptr<i_surface_emission_t>& back_emission);
    ~material_t() override;

    // The scattering of the side the ray arrives at: the front when direction · ng < 0,
    // the back otherwise (grazing rays and NaN included). Null when that side is empty, and
    // then the makers return null too.
    i_surface_scattering_t* side(const RTCRay& ray, const surface_record_t& hit) const noexcept;

    plexo::iptr<i_surface_scattering_t> m_front_scattering;
    plexo::iptr<i_surface_scattering_t> m_back_scattering;
    plexo::iptr<i_vertex_displacement_t> m_displacement;
    plexo::iptr<i_medium_t> m_medium;
    plexo::iptr<i_surface_emission_t> m_front_emission;
    plexo::iptr<i_surface_emission_t> m_back_emission;
    long m_count = 0;
};

} // namespace VORTA_NS
