#pragma once

// The films of a tiled integrator: five tiled films that the tile loop accumulates into
// (radiance, squared radiance, albedo, normal, alpha), the film images of recent films with
// their noise estimates, and the flush that turns them into the render buffer.
//
// A flush takes the current film's mean into its image and measures the film's noise; a
// final flush combines the images in use by inverse noise, denoises the result with the
// albedo and normal guides and publishes it, with the film's alpha, size and tone values,
// into the render buffer under its mutex. The render buffer's colour is always written: by
// the denoiser, or (no denoiser, an error, a cancelled denoise) by the combined colour.

#include "vorta_ns.h"

#include "integrators/denoiser.h"
#include "integrators/film_image.h"
#include "integrators/tiled_film.h"
#include "simd/float4.h"
#include "sys/aligned.h"

#include "render_api/render_buffer.h"

#include <tbb/task_group.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace VORTA_NS {

// Where a final flush publishes: the render buffer with the integrator's tone values, and
// the denoiser (none: the combined colour is published as it is).
struct flush_target_t {
    vorta::render_buffer_t* buffer = nullptr;
    float scale[4] = {1, 1, 1, 1}; // gain · scale r, g, b, and 1
    float gamma = 1;
    denoiser_t* denoiser = nullptr;
    bool full_resolution = false; // guides are clean: prefilter them, use the high quality
};

// One sample's results for the films.
struct film_sample_t {
    simd::float4 radiance;
    simd::float4 albedo;
    simd::float4 normal;
    float alpha = 0;
};

class film_set_t {
public:
    static constexpr int image_count = 4;

    // Films of the given size with four film images, all free. Nothing is allocated yet:
    // the tiled films take their storage at the first clear, start or flush (value-
    // initialised, as a resize leaves them), the images theirs at the flush that fills them.
    film_set_t(int width, int height);

    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }
    float inverse_width() const noexcept { return m_inverse_width; }
    float inverse_height() const noexcept { return m_inverse_height; }
    int tiles_across() const noexcept { return m_tiles_across; }
    int tiles_down() const noexcept { return m_tiles_down; }
    int tile_count() const noexcept { return m_tile_count; }

    // New film size (contents unset until a clear); sets the tile grid. The storage of
    // the largest size so far is kept: returning to it allocates nothing.
    void resize(int width, int height);
    // Every image in use goes back to the free ones (the order reverses).
    void restore();
    // The back free image becomes the current one (plain schedule).
    void take();
    // A new current image for a film of (width, height) (guided schedule): recycles the
    // oldest image in use when none is free, resizes and clears with guides when the size
    // changes, else clears the radiance films only.
    void start(int width, int height, tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel);

    // Clears every tile of the radiance films, and with `guides` the albedo, normal and
    // alpha films. Tiles are skipped once the cancel flag is set.
    void clear(bool guides, tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel);

    // Accumulates one sample into pixel (x, y): radiance (and its square) when r, g, b are
    // finite and not negative; albedo likewise; normal when finite; alpha when finite.
    void accumulate(int x, int y, const film_sample_t& sample) noexcept;

    // The flush of a pass with s samples per pixel (see the file comment).
    void flush(bool final, float samples_per_pixel, const flush_target_t& target, tbb::task_group_context& context,
               const std::atomic<std::uint64_t>* cancel);

    tiled_film_t<simd::float4>& radiance() { return ensure_storage(), m_radiance; }
    tiled_film_t<simd::float4>& radiance_squared() { return ensure_storage(), m_radiance_squared; }
    tiled_film_t<simd::float4>& albedo() { return ensure_storage(), m_albedo; }
    tiled_film_t<simd::float4>& normal() { return ensure_storage(), m_normal; }
    tiled_film_t<float>& alpha() { return ensure_storage(), m_alpha; }

    std::deque<film_image_t>& free_films() noexcept { return m_free; }
    std::deque<film_image_t>& used_films() noexcept { return m_used; }

    const film_pixels_t& denoise_color() const noexcept { return m_denoise_color; }
    const film_pixels_t& denoise_albedo() const noexcept { return m_denoise_albedo; }
    const film_pixels_t& denoise_normal() const noexcept { return m_denoise_normal; }
    const std::vector<float>& denoise_noise() const noexcept { return m_denoise_noise; }

private:
    void set_size(int width, int height) noexcept;
    // Sizes the tiled films to the film size when the constructor left them unallocated.
    void ensure_storage();
    float resolve_rows(bool final, float samples_per_pixel, vorta::render_buffer_t& buffer,
                       tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel);
    void combine_images(tbb::task_group_context& context);
    bool run_denoiser(const flush_target_t& target, vorta::render_buffer_t& buffer,
                      const std::atomic<std::uint64_t>* cancel);
    void publish_color(vorta::render_buffer_t& buffer, tbb::task_group_context& context);

    int m_width = 0, m_height = 0;
    float m_inverse_width = 0, m_inverse_height = 0;
    int m_tiles_across = 0, m_tiles_down = 0, m_tile_count = 0;
    bool m_storage_sized = false; // the tiled films have the film size

    tiled_film_t<simd::float4> m_radiance, m_radiance_squared, m_albedo, m_normal;
    tiled_film_t<float> m_alpha;

    std::deque<film_image_t> m_free, m_used; // the back of m_used is the current film's image
    film_pixels_t m_denoise_color, m_denoise_albedo, m_denoise_normal;
    // Per pixel: 0 where there is nothing for the denoiser to remove (the environment seen
    // directly, or samples that agree), else the luminance variance of the pixel's mean.
    std::vector<float> m_denoise_noise;
};

} // namespace VORTA_NS
