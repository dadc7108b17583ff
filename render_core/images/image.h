#pragma once

#include "vorta_ns.h"

#include "images/i_image.h"
#include "sampling/regular_distribution_2d.h"

#include <atomic>
#include <mutex>

namespace VORTA_NS {

// i_image_t over a mip chain. The distributions are built once each, by the first caller
// (std::call_once: concurrent first requests wait for the one build); a build that throws
// leaves the distribution empty and the next request tries again.
class image_t final : public i_image_t {
public:
    static plexo::iptr<i_image_t> create(const gilext::tiled_levels_t& levels);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return m_count.increment(); }
    long release() override;

    const gilext::tiled_levels_t& get_levels() const override { return m_levels; }
    const std::shared_ptr<regular_distribution_2d>& get_distribution() override;
    const std::shared_ptr<regular_distribution_2d>& get_latlong_distribution() override;
    std::int64_t get_memory_size() const override;

private:
    explicit image_t(const gilext::tiled_levels_t& levels) : m_levels(levels) {}
    ~image_t() override;

    struct lazy_distribution {
        std::once_flag once;
        std::shared_ptr<regular_distribution_2d> pointer;
        std::atomic<const regular_distribution_2d*> built{nullptr}; // set once the build is done
    };

    gilext::tiled_levels_t m_levels;
    lazy_distribution m_distribution;
    lazy_distribution m_latlong;
    plexo::ref_count_t m_count;
};

// The weight grid of a level (w · h floats, row by row): max(luminance, 1e-4) per pixel,
// for the lat-long form times sin(π (y + 0.5) / h) before the floor. Throws
// std::length_error when w · h does not fit a 32-bit signed count.
sys::aligned_vector<float> luminance_weights(const gilext::any_tiled_image_t& level, bool latlong);

} // namespace VORTA_NS
