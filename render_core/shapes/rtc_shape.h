#pragma once

// The component plumbing every shape with its own Embree geometry shares: it answers
// i_shape_t and i_rtc_geometry_t (i_unknown_t through i_shape_t) and counts its
// references, deleting itself with the last one.

#include "vorta_ns.h"

#include "shapes/i_rtc_geometry.h"
#include "shapes/i_shape.h"

namespace VORTA_NS {

class rtc_shape_t : public i_shape_t, public i_rtc_geometry_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

private:
    long m_count = 0;
};

} // namespace VORTA_NS
