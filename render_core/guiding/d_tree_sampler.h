#pragma once

// A plain PCG32 sampler (default state and stream) for drawing the debug picture of a
// directional distribution: every get_* returns fresh pseudo-random values; arrays,
// patterns and clones are not served.

#include "vorta_ns.h"

#include "base/sampler.h"
#include "sampling/pcg32.h"

namespace VORTA_NS::path_guiding {

class d_tree_sampler_t final : public sampler_t {
public:
    d_tree_sampler_t() = default;

    plexo::iptr<i_sampler_t> clone(int) override { return {}; }
    std::uint64_t request_1d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_2d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_3d_array(std::uint64_t) override { return 0; }

    float get_1d() override { return m_rng.next_float(); }
    // The first value drawn goes to the second coordinate.
    math::vec2f get_2d() override;
    math::vec4f get_3d() override;

    const math::vec2f* get_filter_offsets() override { return nullptr; }
    const math::vec2f* get_lens_samples() override { return nullptr; }
    const float* get_time_samples() override { return nullptr; }
    const float* get_1d_array(std::uint64_t) override { return nullptr; }
    const math::vec2f* get_2d_array(std::uint64_t) override { return nullptr; }
    const math::vec4f* get_3d_array(std::uint64_t) override { return nullptr; }

private:
    pcg32_t m_rng;
};

} // namespace VORTA_NS::path_guiding
