#pragma once

#include "vorta_ns.h"

#include "math/vec.h"
#include "plexo/unknown.h"

#include <cstdint>

namespace VORTA_NS {

// Sample values of one pass. Calling order: array requests once; per pass prepare, per
// tile start_tile, per pixel sample start_sample, getters, end_sample; end_tile; end_pass.
struct i_sampler_t : plexo::i_unknown_t {
    // A new sampler sharing this one's tables, its own generator seeded by seed.
    virtual plexo::iptr<i_sampler_t> clone(int seed) = 0;
    virtual std::uint64_t request_1d_array(std::uint64_t n) = 0;
    virtual std::uint64_t request_2d_array(std::uint64_t n) = 0;
    virtual std::uint64_t request_3d_array(std::uint64_t n) = 0;

    virtual void prepare(std::uint64_t pixels, std::uint64_t samples_per_pixel) = 0;
    virtual void end_pass() = 0;
    virtual void start_tile(int first_column, int tile_width, int first_row) = 0;
    virtual void end_tile() = 0;
    virtual void start_sample() = 0;
    virtual void end_sample() = 0;

    virtual float get_1d() = 0;
    virtual math::vec2f get_2d() = 0;
    virtual math::vec4f get_3d() = 0;
    virtual const math::vec2f* get_filter_offsets() = 0;
    virtual const math::vec2f* get_lens_samples() = 0;
    virtual const float* get_time_samples() = 0;
    virtual const float* get_1d_array(std::uint64_t handle) = 0;
    virtual const math::vec2f* get_2d_array(std::uint64_t handle) = 0;
    virtual const math::vec4f* get_3d_array(std::uint64_t handle) = 0;
};

} // namespace VORTA_NS
