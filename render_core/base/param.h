#pragma once

#include "vorta_ns.h"

#include "base/i_param.h"

namespace VORTA_NS {

// Base of every parameter object. Subclasses answer their own ids first and pass every
// other request to param_t::query_interface, which answers iid_unknown and i_param_t.
class param_t : public i_param_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

protected:
    param_t() = default;
    param_t(const param_t&) = delete;
    param_t& operator=(const param_t&) = delete;

private:
    long m_count = 0;
};

} // namespace VORTA_NS
