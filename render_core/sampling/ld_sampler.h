#pragma once

// The low-discrepancy sampler. Every pass it regenerates stratified, scrambled and
// shuffled tables (sample_patterns.h) for one tile of pixels: filter offsets placed by
// importance-sampling the pixel filter (so every sample counts with weight 1), lens and
// time values, up to a growing number of single 1-D, 2-D and 3-D values per sample (each
// single value its own dimension, independent of the sample's other values), and the
// arrays the integrator requested. Clones share the tables; every tile reads them through
// its own permutation of the tile's pixel samples, so that tiles get decorrelated values.
// The permutation, and the generator behind values beyond the tables, follow from the pass
// and the tile's position alone: a tile draws the same values whichever worker's clone
// renders it, and a render is the same for any number of workers.
//
// Usage: create with the filter; request arrays once; then per pass prepare(pixels, spp)
// on one sampler, clone per worker (before the pass) and, per tile and sample,
// start_tile / start_sample / getters / end_sample / end_tile.

#include "vorta_ns.h"

#include "base/i_filter.h"
#include "base/sampler.h"
#include "math/vec.h"
#include "sampling/pcg32.h"
#include "sys/aligned.h"

#include <cstdint>
#include <memory>

namespace VORTA_NS {

class ld_sampler_t : public sampler_t {
public:
    struct core_t;

    // A new core built from the filter, and the first sampler on it.
    static void create(plexo::iptr<i_sampler_t>& out, const plexo::iptr<i_filter_t>& filter, int seed);

    plexo::iptr<i_sampler_t> clone(int seed) override;
    std::uint64_t request_1d_array(std::uint64_t n) override;
    std::uint64_t request_2d_array(std::uint64_t n) override;
    std::uint64_t request_3d_array(std::uint64_t n) override;

    void prepare(std::uint64_t pixels, std::uint64_t samples_per_pixel) override;
    void start_tile(int first_column, int tile_width, int first_row) override;
    void start_sample() override;
    void end_sample() override;

    float get_1d() override;
    math::vec2f get_2d() override;
    math::vec4f get_3d() override;
    const math::vec2f* get_filter_offsets() override;
    const math::vec2f* get_lens_samples() override;
    const float* get_time_samples() override;
    const float* get_1d_array(std::uint64_t handle) override;
    const math::vec2f* get_2d_array(std::uint64_t handle) override;
    const math::vec4f* get_3d_array(std::uint64_t handle) override;

    // Values per sample that the single tables hold now (16 at first, powers of two).
    std::uint64_t single_1d_count() const;
    std::uint64_t single_2d_count() const;
    std::uint64_t single_3d_count() const;
    // The permutation of the current tile (empty before the first start_tile).
    const sys::aligned_vector<std::uint32_t>& permutation() const { return m_permutation; }

private:
    ld_sampler_t(int seed, std::shared_ptr<core_t> core);
    ~ld_sampler_t() override;

    // The table group of the current sample: its entry in this sampler's permutation.
    std::uint64_t current_group() const;

    std::shared_ptr<core_t> m_core;
    pcg32_t m_rng;
    std::uint64_t m_mark_1d = 0, m_mark_2d = 0, m_mark_3d = 0; // most single values any sample used
    std::uint64_t m_index = 0;                                 // samples since start_tile
    std::uint64_t m_used_1d = 0, m_used_2d = 0, m_used_3d = 0; // single values of this sample
    sys::aligned_vector<std::uint32_t> m_permutation;
};

} // namespace VORTA_NS
