/*
 * Builds materials, counts their references and picks the scattering of the side a ray arrives at;
 * make_bsdf and make_shadow_bsdf both go through side, so one sign test decides front or back for
 * both.
 */
#include "base/material.h"

#include "base/surface_record.h"
#include "ids.h"

namespace VORTA_NS {

void material_t::create(plexo::iptr<i_material_t>& out, const plexo::iptr<i_surface_scattering_t>& front_scattering,
                        const plexo::iptr<i_surface_scattering_t>& back_scattering,
                        const plexo::iptr<i_vertex_displacement_t>& displacement, const plexo::iptr<i_medium_t>& medium,
                        const plexo::iptr<i_surface_emission_t>& front_emission,
                        const plexo::iptr<i_surface_emission_t>& back_emission)
{
    // Materials are made only here, since the constructor and destructor are private.
    out = plexo::iptr<i_material_t>(
        new material_t(front_scattering, back_scattering, displacement, medium, front_emission, back_emission));
}

material_t::material_t(const plexo::iptr<i_surface_scattering_t>& front_scattering,
                       const plexo::iptr<i_surface_scattering_t>& back_scattering,
                       const plexo::iptr<i_vertex_displacement_t>& displacement, const plexo::iptr<i_medium_t>& medium,
                       const plexo::iptr<i_surface_emission_t>& front_emission,
                       const plexo::iptr<i_surface_emission_t>& back_emission)
    : m_front_scattering(front_scattering), m_back_scattering(back_scattering), m_displacement(displacement),
      m_medium(medium), m_front_emission(front_emission), m_back_emission(back_emission)
{
}

// Releases the six fields in reverse order, back emission first.
material_t::~material_t()
{
    m_back_emission.reset();
    m_front_emission.reset();
    m_medium.reset();
    m_displacement.reset();
    m_back_scattering.reset();
    m_front_scattering.reset();
}

bool material_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    // Only iid_unknown and iid_material are answered; out is cleared first, so a failed lookup
    // returns it cleared.
    if (iid == plexo::iid_unknown || iid == iid_material)
        return plexo::answer(out, static_cast<i_material_t*>(this));
    return false;
}

long material_t::add_ref() { return plexo::atomic_increment(m_count); }

long material_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    // At zero the material deletes itself, and its destructor drops the six references it holds.
    if (n == 0)
        delete this;
    return n;
}

i_surface_scattering_t* material_t::side(const RTCRay& ray, const surface_record_t& hit) const noexcept
{
    // Only the sign of the dot product is used, so neither vector needs to be unit length; e.g.
    // direction (0,0,-2) against ng (0,0,1) gives -2, which picks the front.
    const float d = ray.dir_x * hit.ng.x() + ray.dir_y * hit.ng.y() + ray.dir_z * hit.ng.z();
    return d < 0 ? m_front_scattering.get() : m_back_scattering.get();
}

i_bsdf* material_t::make_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) const
{
    i_surface_scattering_t* s = side(ray, hit);
    // An empty side yields a null BSDF, which callers must handle.
    return s ? s->make_bsdf(ray, hit, context) : nullptr;
}

i_bsdf* material_t::make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) const
{
    i_surface_scattering_t* s = side(ray, hit);
    // The same side choice as make_bsdf, so a shadow ray and a scattering ray arriving from the
    // same direction see the same side.
    return s ? s->make_shadow_bsdf(ray, hit, context) : nullptr;
}

} // namespace VORTA_NS
