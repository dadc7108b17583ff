#pragma once

// Emits nothing: power 0 and black radiance. One shared instance serves every material
// side without emission.

#include "base/i_surface_emission.h"
#include "base/param.h"

namespace VORTA_NS {

class null_emission_t final : public param_t, public i_surface_emission_t {
public:
    static plexo::iptr<i_param_t> create();

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    float power() override { return 0.0f; }
    void emit(emission_query_t& query) override;

private:
    null_emission_t() = default;
};

} // namespace VORTA_NS
