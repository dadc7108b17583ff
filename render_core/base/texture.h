#pragma once

#include "vorta_ns.h"

#include "base/i_texture.h"
#include "base/param.h"

namespace VORTA_NS {

// Base of the textures: i_param_t (primary), then the five evaluation interfaces in the
// order below. The evaluations are the concrete textures'.
class texture_t : public param_t,
                  public i_2d_numeric_t,
                  public i_2d_spectrum_t,
                  public i_surface_spectrum_t,
                  public i_surface_numeric_t,
                  public i_surface_normal_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

protected:
    texture_t() = default;
};

} // namespace VORTA_NS
