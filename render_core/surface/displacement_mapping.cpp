/*
 * Creates the height-texture displacement and answers for both of its interfaces. Point queries
 * read the height at a uv. Derivative queries read the height and its uv slopes. Each scales the
 * query's normal by what it reads. Embree's tessellation callback finds this object through the
 * mesh's displacement context and moves each vertex along Embree's normal by height times the
 * context's scale.
 */
#include "surface/displacement_mapping.h"

#include "ids.h"
#include "shapes/displacement_context.h"
#include "shapes/i_rtc_geometry.h"
#include "textures/texture_queries.h"

#include <stdexcept>

namespace VORTA_NS {

plexo::iptr<i_param_t> displacement_mapping_t::create(const plexo::iptr<i_2d_numeric_t>& height)
{
    // A null texture is refused here, so m_height is never null later.
    if (!height)
        throw std::invalid_argument("displacement mapping: no height texture");
    return plexo::iptr<i_param_t>(static_cast<i_param_t*>(new displacement_mapping_t(height)));
}

bool displacement_mapping_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    // Each interface is matched before the base class sees the id.
    if (iid == iid_vertex_displacement)
        return plexo::answer(out, static_cast<i_vertex_displacement_t*>(this));
    if (iid == iid_rtc_displacement)
        return plexo::answer(out, static_cast<i_rtc_displacement_t*>(this));
    return param_t::query_interface(iid, out);
}

// Lookups outside a path carry no context; textures hand it on without reading it.
float displacement_mapping_t::height(const float uv[2]) const
{
    float h = 0.0f;
    tex2d_query_t q{{uv[0], uv[1]}, {0.0f, 0.0f, 0.0f, 0.0f}, &h, nullptr};
    m_height->lookup(q);
    return h;
}

void displacement_mapping_t::displace(displacement_query_t& q)
{
    float h = 0.0f;
    // The context is passed through unchanged, with const removed to fit the query's field.
    tex2d_query_t t{{q.uv[0], q.uv[1]},
                    {0.0f, 0.0f, 0.0f, 0.0f},
                    &h,
                    static_cast<path_context_t*>(const_cast<void*>(q.context))};
    m_height->lookup(t);
    *q.offset = *q.normal * h;
}

void displacement_mapping_t::displace_derivatives(displacement_derivatives_query_t& q)
{
    // A zero footprint asks for the unfiltered height and slopes.
    alignas(16) const float footprint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float h = 0.0f, dh[2] = {0.0f, 0.0f};
    // The offset and its derivatives share one height lookup and are all the normal scaled: h·N,
    // dh/du·N and dh/dv·N.
    m_height->lookup_derivatives({q.uv, footprint, &h, dh, static_cast<path_context_t*>(const_cast<void*>(q.context))});
    *q.offset = *q.normal * h;
    *q.offset_du = *q.normal * dh[0];
    *q.offset_dv = *q.normal * dh[1];
}

void displacement_mapping_t::displace_vertices(const RTCDisplacementFunctionNArguments* args)
{
    // With no points there is nothing to read, so the geometry's context is never fetched.
    if (args->N == 0)
        return;
    auto* geometry = static_cast<i_rtc_geometry_t*>(args->geometryUserPtr);
    const displacement_context_t* ctx = geometry->get_displacement_context();
    // Embree passes no object pointer, so the instance is found through the geometry's
    // displacement context.
    const auto* self = static_cast<const displacement_mapping_t*>(ctx->displacement);
    for (unsigned i = 0; i < args->N; ++i) {
        float uv[2] = {0.0f, 0.0f};
        // Two floats are interpolated from the context's uv slot at this point's (u, v) on the
        // primitive.
        rtcInterpolate0(args->geometry, args->primID, args->u[i], args->v[i], RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE,
                        static_cast<unsigned>(ctx->uv_slot), uv, 2);
        // For example, h = 0.2 and scale 0.5 give a = 0.1; with Ng = (0, 0, 2), P_z grows by 0.2.
        // Ng is not normalised here.
        const float a = self->height(uv) * ctx->scale;
        args->P_x[i] += a * args->Ng_x[i];
        args->P_y[i] += a * args->Ng_y[i];
        args->P_z[i] += a * args->Ng_z[i];
    }
}

} // namespace VORTA_NS
