#pragma once

// The identity displacement: moves nothing, installs no Embree displacement function and
// hands back the hit's own shading frame. One shared instance serves every material
// without a displacement or normal texture.

#include "base/i_displacement.h"
#include "base/param.h"

namespace VORTA_NS {

class null_displacement_t final : public param_t,
                                  public i_vertex_displacement_t,
                                  public i_normal_displacement_t,
                                  public i_rtc_displacement_t {
public:
    static plexo::iptr<i_param_t> create();

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    void displace(displacement_query_t& query) override;
    void displace_derivatives(displacement_derivatives_query_t& query) override;
    RTCDisplacementFunctionN displacement_function() override { return nullptr; }
    void make_frame(normal_displacement_query_t& query) override;

private:
    null_displacement_t() = default;
};

} // namespace VORTA_NS
