#pragma once

// Displacement of a subdivision mesh along its normal by a height texture. Embree calls
// displace_vertices while it tessellates the mesh; the mesh's hit computation calls
// displace_derivatives to correct the shading normal. Heights are in texture units; the
// mesh's displacement context scales them.

#include "base/i_displacement.h"
#include "base/i_texture.h"
#include "base/param.h"

namespace VORTA_NS {

class displacement_mapping_t final : public param_t, public i_vertex_displacement_t, public i_rtc_displacement_t {
public:
    static plexo::iptr<i_param_t> create(const plexo::iptr<i_2d_numeric_t>& height);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    void displace(displacement_query_t& query) override;
    void displace_derivatives(displacement_derivatives_query_t& query) override;
    RTCDisplacementFunctionN displacement_function() override { return &displace_vertices; }

    // The Embree displacement callback. The geometry's user data is the mesh's
    // i_rtc_geometry_t, whose displacement context names this object, the uv slot and the
    // scale: P += h(uv)·scale·Ng, with Ng as Embree supplies it.
    static void displace_vertices(const RTCDisplacementFunctionNArguments* args);

    float height(const float uv[2]) const;

private:
    explicit displacement_mapping_t(const plexo::iptr<i_2d_numeric_t>& h) : m_height(h) {}

    plexo::iptr<i_2d_numeric_t> m_height;
};

} // namespace VORTA_NS
