#pragma once

// A constant scalar texture v: every scalar lookup gives v, every colour or normal lookup
// (v, v, v, v), every gradient (0, 0).

#include "vorta_ns.h"

#include "base/texture.h"

namespace VORTA_NS {

class float_t final : public texture_t {
public:
    static void create(plexo::iptr<i_param_t>& out, float value);

    void lookup(const tex2d_query_t& query) override;
    void lookup_derivatives(const tex2d_ref_query_t& query) override;
    float mean() override { return m_value; }
    void lookup_spectrum(const tex2d_ref_query_t& query) override;
    void evaluate_spectrum(const tex_surface_query_t& query) override;
    void evaluate_numeric(const tex_surface_query_t& query) override;
    void evaluate_normal(const tex_surface_query_t& query) override;

    float value() const { return m_value; }

private:
    explicit float_t(float value) : m_value(value) {}

    float m_value;
};

} // namespace VORTA_NS
