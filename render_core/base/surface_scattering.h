#pragma once

#include "vorta_ns.h"

#include "base/i_surface_scattering.h"

namespace VORTA_NS {

// Base of the surface scatterings (principled, null): the count and query_interface; the
// two makers are the subclasses'.
class surface_scattering_t : public i_surface_scattering_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

protected:
    surface_scattering_t() = default;
    surface_scattering_t(const surface_scattering_t&) = delete;
    surface_scattering_t& operator=(const surface_scattering_t&) = delete;

private:
    long m_count = 0;
};

} // namespace VORTA_NS
