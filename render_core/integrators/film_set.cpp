#include "integrators/film_set.h"

#include "render_api/render_stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VORTA_NS {

using simd::float4;

namespace {

// Radiance and albedo sums start with a count of 1e-9 so that an empty pixel's mean is
// 0 / 1e-9 = 0, never 0 / 0.
const float4 empty_count(0.0f, 0.0f, 0.0f, 1e-9f);

// Luminance weights of the noise estimate.
constexpr float wr = 0.2126f, wg = 0.7152f, wb = 0.0722f;
// A pixel's variance counts at most this much (NaN counts as this much).
constexpr float variance_cap = 10000.0f;

bool is_set(const std::atomic<std::uint64_t>* cancel) noexcept
{
    return cancel && cancel->load(std::memory_order_acquire) != 0;
}

bool finite_non_negative(const float4& c) noexcept
{
    return std::isfinite(c.x()) && std::isfinite(c.y()) && std::isfinite(c.z()) && c.x() >= 0 && c.y() >= 0 &&
           c.z() >= 0;
}

bool finite3(const float4& c) noexcept { return std::isfinite(c.x()) && std::isfinite(c.y()) && std::isfinite(c.z()); }

float4 with_w(const float4& c, float w) noexcept { return float4(c.x(), c.y(), c.z(), w); }

// A pixel's mean counts as free of noise when the luminance variance of the mean is below
// this fraction of its squared luminance (a standard deviation of 0.1 %). It sits well above
// the rounding of float sums of thousands of equal samples, and far below the noise of
// paths that scatter.
constexpr float noise_free_variance = 1e-6f;

// The luminance variance of the mean of n samples with sum `sum` and squared sum `squares`,
// or 0 when the pixel holds no noise: every sample saw the environment or the background
// directly (coverage 0: what varies among them is the picture's own detail under the pixel,
// not noise), or the samples agree (at least two of them and a mean above black); +inf when
// it cannot be measured.
float pixel_noise(const float4& mean, const float4& squares, float n, float coverage) noexcept
{
    if (n >= 1.0f && coverage == 0.0f)
        return 0.0f;
    if (!(n >= 2.0f))
        return std::numeric_limits<float>::infinity();
    const float4 v = squares / float4(n) - mean * mean;
    const float variance = std::max(0.0f, wr * v.x() + wg * v.y() + wb * v.z()) / n;
    const float y = wr * mean.x() + wg * mean.y() + wb * mean.z();
    if (y > 0 && variance <= noise_free_variance * y * y)
        return 0.0f;
    return std::isnan(variance) ? std::numeric_limits<float>::infinity() : std::max(variance, 1e-30f);
}

} // namespace

film_set_t::film_set_t(int width, int height)
{
    set_size(width, height);
    for (int i = 0; i < image_count; ++i)
        m_free.emplace_back();
}

void film_set_t::set_size(int width, int height) noexcept
{
    m_width = width;
    m_height = height;
    m_inverse_width = width > 0 ? 1.0f / float(width) : 0.0f;
    m_inverse_height = height > 0 ? 1.0f / float(height) : 0.0f;
    m_tiles_across = (width + 15) / 16;
    m_tiles_down = (height + 15) / 16;
    m_tile_count = m_tiles_across * m_tiles_down;
}

void film_set_t::resize(int width, int height)
{
    set_size(width, height);
    m_storage_sized = false;
    ensure_storage();
}

void film_set_t::ensure_storage()
{
    if (m_storage_sized)
        return;
    m_radiance.resize(m_width, m_height);
    m_radiance_squared.resize(m_width, m_height);
    m_albedo.resize(m_width, m_height);
    m_normal.resize(m_width, m_height);
    m_alpha.resize(m_width, m_height);
    m_storage_sized = true;
}

void film_set_t::restore()
{
    while (!m_used.empty()) {
        m_free.push_back(m_used.back());
        m_used.pop_back();
    }
}

void film_set_t::take()
{
    if (m_free.empty()) {
        m_free.push_back(m_used.front());
        m_used.pop_front();
    }
    m_used.push_back(m_free.back());
    m_free.pop_back();
}

void film_set_t::start(int width, int height, tbb::task_group_context& context,
                       const std::atomic<std::uint64_t>* cancel)
{
    if (m_free.empty()) {
        m_free.push_back(m_used.front());
        m_used.pop_front();
    }
    if (width != m_width || height != m_height) {
        restore();
        resize(width, height);
        clear(true, context, cancel);
    } else {
        clear(false, context, cancel);
    }
    m_used.push_back(m_free.back());
    m_free.pop_back();
}

void film_set_t::clear(bool guides, tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel)
{
    ensure_storage();
    std::atomic<int> next{0};
    tbb::parallel_for(
        tbb::blocked_range<int>(0, m_tile_count, 1),
        [&](const tbb::blocked_range<int>&) {
            const int t = next.fetch_add(1, std::memory_order_relaxed);
            if (is_set(cancel) || t >= m_tile_count)
                return;
            m_radiance.clear_tile(t, empty_count);
            m_radiance_squared.clear_tile(t, float4(0.0f));
            if (guides) {
                m_albedo.clear_tile(t, empty_count);
                m_normal.clear_tile(t, float4(0.0f));
                m_alpha.clear_tile(t, 0.0f);
            }
        },
        tbb::simple_partitioner(), context);
}

void film_set_t::accumulate(int x, int y, const film_sample_t& s) noexcept
{
    const std::size_t i = m_radiance.index(x, y);
    if (finite_non_negative(s.radiance)) {
        const float4 r = with_w(s.radiance, 1.0f);
        m_radiance[i] += r;
        m_radiance_squared[i] += with_w(r * r, 1.0f);
    }
    if (finite_non_negative(s.albedo))
        m_albedo[i] += with_w(s.albedo, 1.0f);
    if (finite3(s.normal))
        m_normal[i] += with_w(s.normal, 0.0f);
    if (std::isfinite(s.alpha))
        m_alpha[i] += s.alpha;
}

float film_set_t::resolve_rows(bool final, float samples_per_pixel, vorta::render_buffer_t& buffer,
                               tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel)
{
    film_pixels_t& image = *m_used.back().pixels;
    const float r = 1.0f / samples_per_pixel;
    // One variance sum per row, added up in row order afterwards: a total summed in the
    // order the workers finish would change in its last bits with the worker count and so
    // would the films' weights and the published image.
    std::vector<float> row_totals(std::size_t(std::max(m_height, 0)), 0.0f);
    tbb::parallel_for(
        tbb::blocked_range<int>(0, m_height, 16),
        [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                if (is_set(cancel))
                    return; // the remaining rows count nothing
                float partial = 0;
                for (int x = 0; x < m_width; ++x) {
                    const std::size_t t = m_radiance.index(x, y);
                    const std::size_t p = std::size_t(y) * std::size_t(m_width) + std::size_t(x);
                    const float4 sum = m_radiance[t];
                    const float n = sum.w();
                    const float4 mean = sum / float4(n);
                    image[p] = mean;
                    const float4 v = m_radiance_squared[t] / float4(n) - mean * mean * r;
                    const float variance = wr * v.x() + wg * v.y() + wb * v.z();
                    partial += std::isnan(variance) ? variance_cap : std::min(variance, variance_cap);
                    if (final) {
                        const float4 albedo = m_albedo[t];
                        const float m = albedo.w();
                        m_denoise_albedo[p] = albedo / float4(m);
                        m_denoise_normal[p] = m_normal[t] / float4(m);
                        m_denoise_color[p] = mean;
                        m_denoise_noise[p] = pixel_noise(mean, m_radiance_squared[t], n, m_alpha[t]);
                        buffer.pixels[p][3] = m_alpha[t] / m;
                    }
                }
                row_totals[std::size_t(y)] = partial;
            }
        },
        tbb::simple_partitioner(), context);
    float total = 0;
    for (const float t : row_totals)
        total += t;
    return total;
}

void film_set_t::combine_images(tbb::task_group_context& context)
{
    const std::size_t pixel_count = std::size_t(m_width) * std::size_t(m_height);
    std::vector<const film_pixels_t*> images;
    std::vector<float> k;
    for (const film_image_t& f : m_used) {
        if (f.pixels->size() != pixel_count)
            continue;
        if (f.weight > 0 && 1.0f / f.weight > 0) {
            images.push_back(f.pixels.get());
            k.push_back(1.0f / f.weight);
        }
    }
    if (images.empty()) {
        // No image has a usable noise estimate (all noise-free, or none computed): weigh
        // the images equally rather than publish black.
        for (const film_image_t& f : m_used)
            if (f.pixels->size() == pixel_count) {
                images.push_back(f.pixels.get());
                k.push_back(1.0f);
            }
    }
    float sum = 0;
    for (float x : k)
        sum += x;
    for (float& x : k)
        x /= sum;
    tbb::parallel_for(
        tbb::blocked_range<int>(0, m_height, 16),
        [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y)
                for (int x = 0; x < m_width; ++x) {
                    const std::size_t p = std::size_t(y) * std::size_t(m_width) + std::size_t(x);
                    float4 c(0.0f);
                    for (std::size_t i = 0; i < images.size(); ++i)
                        c += (*images[i])[p] * k[i];
                    m_denoise_color[p] = with_w(c, m_denoise_color[p].w());
                }
        },
        tbb::simple_partitioner(), context);
}

bool film_set_t::run_denoiser(const flush_target_t& target, vorta::render_buffer_t& buffer,
                              const std::atomic<std::uint64_t>* cancel)
{
    if (!target.denoiser || is_set(cancel))
        return false;
    denoiser_t& d = *target.denoiser;
    denoise_settings_t settings;
    settings.hdr = true;
    settings.clean_aux = target.full_resolution;
    settings.quality = target.full_resolution ? 6 : 4;
    settings.noise = m_denoise_noise.data();
    auto* output = reinterpret_cast<float4*>(buffer.pixels.data());
    if (settings.clean_aux) {
        // The guides are prefiltered in place first, so that the main filter can trust them.
        if (!d.prefilter(m_denoise_albedo.data(), m_width, m_height, cancel) || is_set(cancel))
            return false;
        if (!d.prefilter(m_denoise_normal.data(), m_width, m_height, cancel) || is_set(cancel))
            return false;
    }
    return d.denoise(m_denoise_color.data(), m_denoise_albedo.data(), m_denoise_normal.data(), output, m_width,
                     m_height, settings, cancel);
}

void film_set_t::publish_color(vorta::render_buffer_t& buffer, tbb::task_group_context& context)
{
    tbb::parallel_for(
        tbb::blocked_range<int>(0, m_height, 16),
        [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y)
                for (int x = 0; x < m_width; ++x) {
                    const std::size_t p = std::size_t(y) * std::size_t(m_width) + std::size_t(x);
                    const float4 c = m_denoise_color[p];
                    buffer.pixels[p][0] = c.x();
                    buffer.pixels[p][1] = c.y();
                    buffer.pixels[p][2] = c.z();
                }
        },
        tbb::simple_partitioner(), context);
}

void film_set_t::flush(bool final, float samples_per_pixel, const flush_target_t& target,
                       tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel)
{
    if (m_used.empty())
        take();
    ensure_storage();
    const std::size_t pixel_count = std::size_t(m_width) * std::size_t(m_height);
    film_image_t& current = m_used.back();
    current.pixels->resize(pixel_count);
    current.weight = 0;
    if (final) {
        m_denoise_color.resize(pixel_count);
        m_denoise_albedo.resize(pixel_count);
        m_denoise_normal.resize(pixel_count);
        m_denoise_noise.resize(pixel_count);
    }

    vorta::render_buffer_t& buffer = *target.buffer;
    std::lock_guard lock(buffer.mutex);
    buffer.stamp = vorta::steady_now_ns();
    buffer.width = m_width;
    buffer.height = m_height;
    std::copy(target.scale, target.scale + 4, buffer.scale);
    buffer.gamma = target.gamma;
    buffer.pixels.resize(pixel_count);

    const float total = resolve_rows(final, samples_per_pixel, buffer, context, cancel);
    current.weight = total / (float(m_width) * float(m_height) * std::max(samples_per_pixel - 1.0f, 1e-5f));

    if (!final)
        return;
    if (m_used.size() > 1)
        combine_images(context);
    if (!run_denoiser(target, buffer, cancel))
        publish_color(buffer, context);
}

} // namespace VORTA_NS
