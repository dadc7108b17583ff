#pragma once

#include "vorta_ns.h"

#include "base/i_filter.h"

namespace VORTA_NS {

// Base of the pixel filters: the radius and the count; evaluate is the subclasses'.
class filter_t : public i_filter_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    float get_radius() override { return m_radius; }

protected:
    explicit filter_t(float radius) : m_radius(radius) {}
    filter_t(const filter_t&) = delete;
    filter_t& operator=(const filter_t&) = delete;

private:
    float m_radius;
    long m_count = 0;
};

} // namespace VORTA_NS
