/*
 * Identity displacement. It answers all three displacement interfaces from one object. The offsets
 * and their derivatives are zero, Embree receives no displacement callback, and make_frame copies
 * the hit's tangent, bitangent, shading normal and normal derivatives into the frame unchanged.
 */
#include "surface/null_displacement.h"

#include "base/surface_record.h"
#include "bsdf/surface_queries.h"
#include "ids.h"
#include "shapes/displacement_context.h"

namespace VORTA_NS {

plexo::iptr<i_param_t> null_displacement_t::create()
{
    return plexo::iptr<i_param_t>(static_cast<i_param_t*>(new null_displacement_t));
}

bool null_displacement_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    // Each id is checked in turn. An unknown id goes to the base class.
    if (iid == iid_vertex_displacement)
        return plexo::answer(out, static_cast<i_vertex_displacement_t*>(this));
    if (iid == iid_normal_displacement)
        return plexo::answer(out, static_cast<i_normal_displacement_t*>(this));
    if (iid == iid_rtc_displacement)
        return plexo::answer(out, static_cast<i_rtc_displacement_t*>(this));
    return param_t::query_interface(iid, out);
}

// The offset is written to zero rather than left untouched, so callers can add it unconditionally.
void null_displacement_t::displace(displacement_query_t& q) { *q.offset = float4(0.0f); }

// All three outputs are zeroed in one chained assignment.
void null_displacement_t::displace_derivatives(displacement_derivatives_query_t& q)
{
    *q.offset = *q.offset_du = *q.offset_dv = float4(0.0f);
}

void null_displacement_t::make_frame(normal_displacement_query_t& q)
{
    // The frame is the hit's own shading frame, so lighting matches an undisplaced surface.
    const surface_record_t& h = *q.hit;
    *q.frame = {h.s, h.t, h.ns, h.dndu, h.dndv};
}

} // namespace VORTA_NS
