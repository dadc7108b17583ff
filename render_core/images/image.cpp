/*
 * Implements the reference-counted image over a mip chain and builds its two luminance sampling
 * distributions when first asked. luminance_weights turns one level into a row-major grid of
 * floored per-pixel luminance, scaled by a row sine for latitude-longitude pictures.
 * build_distribution wraps that grid in a regular_distribution_2d. Each getter runs this once
 * under call_once and publishes the table through an atomic pointer, which get_memory_size reads
 * without taking a lock.
 */
#include "images/image.h"

#include "ids.h"
#include "images/texel_decode.h"
#include "math/constants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace VORTA_NS {

namespace {

constexpr float weight_floor = 1e-4f;
// Levels halve from the largest, so the first level within this bound is the largest that fits: a
// 2048 x 1024 chain gives 512 x 256.
constexpr std::ptrdiff_t distribution_max_side = 512;

// max(v, 1e-4), a NaN giving the floor too.
inline float floored(float v) { return v > weight_floor ? v : weight_floor; }

template <typename P>
void fill_weights(const gilext::tiled_image_of<P>& level, bool latlong, float* weights)
{
    const auto view = boost::gil::const_view(level);
    const int w = int(view.width()), h = int(view.height());
    const float inv_h = 1.0f / float(h);
    for (int y = 0; y < h; ++y) {
        // The sine is taken at the row centre's polar angle. For h = 4, row 0 gets sin(π·0.125) ≈
        // 0.383 and row 1 gets sin(π·0.375) ≈ 0.924, so rows near the poles weigh less.
        const float s = latlong ? std::sin((inv_h * (float(y) + 0.5f)) * math::pi) : 1.0f;
        auto px = view.x_at(0, y);
        float* row = weights + std::ptrdiff_t(y) * w;
        for (int x = 0; x < w; ++x, ++px) {
            const float v = pixel_luminance<P>(*px);
            // The comparison in floored fails for NaN and for negatives, so both become 1e-4 and
            // every pixel stays sampleable.
            row[x] = floored(latlong ? v * s : v);
        }
    }
}

std::shared_ptr<regular_distribution_2d> build_distribution(const gilext::any_tiled_image_t& level, bool latlong)
{
    const auto dims = level.dimensions();
    if (dims.x <= 0 || dims.y <= 0)
        return {};
    const sys::aligned_vector<float> weights = luminance_weights(level, latlong);
    return std::make_shared<regular_distribution_2d>(weights.data(), weights.data() + weights.size(), int(dims.x));
}

const gilext::any_tiled_image_t* distribution_level(const gilext::tiled_levels_t& levels)
{
    for (const auto& level : levels) {
        const auto dims = level->dimensions();
        if (std::max(dims.x, dims.y) <= distribution_max_side)
            return level.get();
    }
    return nullptr;
}

// One table is counted as (width + 1) floats plus 8 bytes: width 512 gives 513·4 + 8 = 2060.
std::int64_t table_bytes(const regular_distribution_2d* d) { return d ? (std::int64_t(d->width()) + 1) * 4 + 8 : 0; }

} // namespace

sys::aligned_vector<float> luminance_weights(const gilext::any_tiled_image_t& level, bool latlong)
{
    const auto dims = level.dimensions();
    if (dims.x <= 0 || dims.y <= 0)
        return {};
    // A 32768 x 65536 level (2^31 pixels) is rejected here, before anything is allocated.
    if (dims.x * dims.y >= (std::ptrdiff_t(1) << 31))
        throw std::length_error("luminance_weights: image too large for a distribution");
    sys::aligned_vector<float> weights(std::size_t(dims.x * dims.y), 0.0f);
    gilext::with_alternative(level, [&](auto, const auto& typed) {
        using pixel_t = typename std::remove_cvref_t<decltype(typed)>::value_type;
        fill_weights<pixel_t>(typed, latlong, weights.data());
    });
    return weights;
}

plexo::iptr<i_image_t> image_t::create(const gilext::tiled_levels_t& levels)
{
    return plexo::iptr<i_image_t>(new image_t(levels));
}

image_t::~image_t() = default;

bool image_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_image)
        return plexo::answer(out, static_cast<i_image_t*>(this));
    return false;
}

long image_t::release()
{
    // n is a local copy, so returning it after delete touches no member.
    const long n = m_count.decrement();
    if (n == 0)
        delete this;
    return n;
}

const std::shared_ptr<regular_distribution_2d>& image_t::get_distribution()
{
    std::call_once(m_distribution.once, [this] {
        if (const gilext::any_tiled_image_t* level = distribution_level(m_levels)) {
            m_distribution.pointer = build_distribution(*level, false);
            // The release store comes after pointer is set, so a reader that sees a non-null built
            // also sees the finished table. A build that throws stores nothing.
            m_distribution.built.store(m_distribution.pointer.get(), std::memory_order_release);
        }
    });
    return m_distribution.pointer;
}

const std::shared_ptr<regular_distribution_2d>& image_t::get_latlong_distribution()
{
    std::call_once(m_latlong.once, [this] {
        // The latlong form always uses level 0, whatever its size, unlike get_distribution.
        if (!m_levels.empty()) {
            m_latlong.pointer = build_distribution(*m_levels.front(), true);
            m_latlong.built.store(m_latlong.pointer.get(), std::memory_order_release);
        }
    });
    return m_latlong.pointer;
}

std::int64_t image_t::get_memory_size() const
{
    std::int64_t bytes = 0;
    for (const auto& level : m_levels) {
        const auto dims = level->dimensions();
        bytes += std::int64_t(dims.x) * dims.y * std::int64_t(gilext::pixel_bytes(int(level->index())));
    }
    bytes += table_bytes(m_distribution.built.load(std::memory_order_acquire));
    bytes += table_bytes(m_latlong.built.load(std::memory_order_acquire));
    return bytes;
}

} // namespace VORTA_NS
