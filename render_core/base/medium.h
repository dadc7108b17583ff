#pragma once

#include "vorta_ns.h"

#include "base/i_medium.h"
#include "base/param.h"

namespace VORTA_NS {

// Base of the media: i_param_t (primary), then i_medium_t. ior, sample and transmittance
// are the concrete media's.
class medium_t : public param_t, public i_medium_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    int get_precedence() override { return m_precedence; }

protected:
    explicit medium_t(int precedence) : m_precedence(precedence) {}

private:
    int m_precedence;
};

} // namespace VORTA_NS
