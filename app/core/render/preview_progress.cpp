/*
 * Turns render passes into a preview image. preview_progress_t is a pass observer that reports
 * samples per pixel as a fraction of the target. Once a buffer of the requested resolution reaches
 * the target, it tone-maps that buffer into an 8-bit RGBA image stored through the output pointer.
 * The call returns false once the progress callback declines or the image is made, and true while
 * more passes are needed. make_image scales each channel by the buffer's scale, optionally
 * normalising emissive previews to a fixed average luminance.
 */
#include "app/core/render/preview_progress.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace app {

namespace {

// Applied before quantising; a scaled value of 1 maps to 255 and anything above saturates.
constexpr float display_exponent = 0.45454544f;
// The emissive preview's average luminance after normalisation.
constexpr float emissive_average = 0.1f;
// Enough pixels per task that scheduling costs little beside the work.
constexpr int pixels_per_task = 1024;

} // namespace

std::uint8_t preview_colour_byte(float scaled)
{
    // Negated so that NaN, negative values and 0 all give byte 0.
    if (!(scaled > 0.0f))
        return 0;
    // Example: scaled 0.25 gives 0.25^0.4545 ≈ 0.533, and 255 × 0.533 truncates to 135.
    return static_cast<std::uint8_t>(255.0f * std::min(1.0f, std::pow(scaled, display_exponent)));
}

std::uint8_t preview_alpha_byte(float alpha)
{
    // Alpha is only clamped to [0, 1], with no exponent.
    return static_cast<std::uint8_t>(255.0f * std::min(1.0f, std::max(0.0f, alpha)));
}

preview_progress_t::preview_progress_t(plexo::iptr<vorta::i_renderer_t> renderer, const scenix::math::vec2i& resolution,
                                       int target_passes, bool emissive, std::function<bool(float)> progress,
                                       boost::shared_ptr<gilext::any_image_t>* output)
    : m_renderer(std::move(renderer)), m_resolution(resolution), m_target_passes(target_passes), m_emissive(emissive),
      m_progress(std::move(progress)), m_output(output)
{
}

bool preview_progress_t::operator()(const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                    const std::shared_ptr<vorta::render_stats_t>& stats) const
{
    float samples = 0;
    {
        // Each object is read under its own mutex; the stats lock is released before the buffer
        // lock is taken, so the two are never held together.
        std::lock_guard lock(stats->mutex);
        samples = stats->samples_per_pixel;
    }
    // Example: 32 samples against a target of 128 reports 0.25; the fraction can exceed 1.
    if (m_progress && !m_progress(samples / float(m_target_passes)))
        return false;
    std::lock_guard lock(buffer->mutex);
    if (buffer->width != m_resolution[0] || buffer->height != m_resolution[1] || samples < float(m_target_passes))
        return true;
    make_image(*buffer);
    return false;
}

void preview_progress_t::make_image(const vorta::render_buffer_t& buffer) const
{
    const int width = buffer.width, height = buffer.height;
    const int count = width * height;
    const auto* pixels = buffer.pixels.data();
    // Copied so that the emissive normalisation can change the factors without touching the
    // buffer.
    float k[3] = {buffer.scale[0], buffer.scale[1], buffer.scale[2]};
    auto& context = m_renderer->get_task_group_context();

    if (m_emissive && count > 0) {
        const float sum = tbb::parallel_reduce(
            tbb::blocked_range<int>(0, count, pixels_per_task), 0.0f,
            [&](const tbb::blocked_range<int>& r, float partial) {
                for (int i = r.begin(); i != r.end(); ++i) {
                    const auto& c = pixels[i];
                    // Each pixel adds its scaled channels, weighted as a luminance.
                    partial += 0.212671f * k[0] * c[0] + 0.71516f * k[1] * c[1] + 0.072169f * k[2] * c[2];
                }
                return partial;
            },
            std::plus<float>(), tbb::simple_partitioner(), context);
        const float average = sum / float(count);
        // Example: an average of 0.4 multiplies each factor by 0.1 / 0.4 = 0.25; an all-black
        // buffer keeps its factors.
        if (average > 0.0f)
            for (float& channel : k)
                channel *= emissive_average / average;
    }

    gilext::rgba8_image_t image(width, height);
    const auto view = boost::gil::view(image);
    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, pixels_per_task),
        [&](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i) {
                const auto& c = pixels[i];
                // Pixels are stored row by row, so index i lands at column i % width, row i /
                // width.
                view(i % width, i / width) = gilext::rgba8_pixel_t(preview_colour_byte(k[0] * c[0]), preview_colour_byte(k[1] * c[1]),
                                                                   preview_colour_byte(k[2] * c[2]), preview_alpha_byte(c[3]));
            }
        },
        tbb::simple_partitioner(), context);
    // If the renderer's task group was cancelled, not every task may have run, so the partly
    // filled image is dropped and the output keeps its previous value.
    if (context.is_group_execution_cancelled())
        return;
    *m_output = boost::make_shared<gilext::any_image_t>(std::move(image));
}

} // namespace app
