#pragma once

#include "vorta_ns.h"

#include "base/i_sampler.h"

namespace VORTA_NS {

// Base of the samplers. It answers only i_sampler_t (not iid_unknown). The pass, tile and
// sample notifications do nothing here; the requests and getters are the subclasses'.
class sampler_t : public i_sampler_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    void prepare(std::uint64_t pixels, std::uint64_t samples_per_pixel) override {}
    void end_pass() override {}
    void start_tile(int first_column, int tile_width, int first_row) override {}
    void end_tile() override {}
    void start_sample() override {}
    void end_sample() override {}

protected:
    sampler_t() = default;
    sampler_t(const sampler_t&) = delete;
    sampler_t& operator=(const sampler_t&) = delete;

private:
    long m_count = 0;
};

} // namespace VORTA_NS
