/*
 * Converts a render buffer's float RGBA pixels into display images with SSE, four lanes per pixel,
 * split across TBB tasks. colour_power scales and powers the three colour lanes while passing
 * alpha through, and store_bytes clamps the four lanes and packs them into bytes. tone_map_rgba8
 * writes only the 8-bit form into a caller's array. compute_images holds the buffer's mutex and
 * fills a float image raised to the clamped gamma as well as an 8-bit image with the display
 * exponent applied.
 */
#include "app/core/render/tone_mapping.h"

#include "app/core/render/pow4.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace app {
namespace {

// Pixels per task: a pixel alone is far too little work to pay for a task.
constexpr int pixels_per_task = 1024;

template <class Body>
void for_each_pixel_block(int count, tbb::task_group_context& context, const Body& body)
{
    // Zero or a negative count means no pixels, so no tasks are started.
    if (count <= 0)
        return;
    // With simple_partitioner, ranges are split until each holds at most 1024 pixels, and the
    // context lets the renderer's task group cancel the loop.
    tbb::parallel_for(tbb::blocked_range<int>(0, count, pixels_per_task), body, tbb::simple_partitioner(), context);
}

// Scale and power of the colour lanes; the alpha lane keeps the pixel's own value.
__m128 colour_power(const float* pixel, __m128 scale, float exponent)
{
    const __m128 p = _mm_loadu_ps(pixel);
    const __m128 powered = pow4(_mm_mul_ps(p, scale), exponent);
    // Only the highest lane, which holds alpha, is set in this mask, so the blend takes colour
    // from `powered` and alpha from the unscaled pixel.
    const __m128 alpha_lane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_andnot_ps(alpha_lane, powered), _mm_and_ps(alpha_lane, p));
}

// trunc(255 × clamp(v, 0, 1)) per lane. minps answers its second operand when either is
// NaN, so a NaN becomes 1 before anything is converted.
void store_bytes(__m128 v, std::uint8_t* out)
{
    const __m128 clamped = _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(1.0f)), _mm_setzero_ps());
    const __m128i words = _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)));
    // Signed packing to 16 bits followed by unsigned packing to 8 bits leaves the four bytes in
    // the low 32 bits, in lane order.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
    const int quad = _mm_cvtsi128_si32(packed);
    std::memcpy(out, &quad, 4);
}

__m128 buffer_scale(const vorta::render_buffer_t& buffer)
{
    // _mm_set_ps takes its arguments from the highest lane down, so lane 0 gets scale[0] and the
    // alpha lane gets 1.
    return _mm_set_ps(1.0f, buffer.scale[2], buffer.scale[1], buffer.scale[0]);
}

int pixel_count(const vorta::render_buffer_t& buffer)
{
    const std::size_t declared = std::size_t(std::max(buffer.width, 0)) * std::size_t(std::max(buffer.height, 0));
    // Negative dimensions count as 0, and a pixel vector shorter than width × height limits the
    // count, so reads never run past the buffer's pixels.
    return int(std::min(declared, buffer.pixels.size()));
}

} // namespace

float limited_gamma(float gamma)
{
    // For example, a gamma of 0 becomes 0.001 and 5000 becomes 1000.
    return std::max(std::min(gamma, 1000.0f), 0.001f);
}

float display_exponent(float gamma)
{
    // A gamma of 2 gives a display exponent of 2 × 0.45454544 = 0.90909088.
    return limited_gamma(gamma) * 0.45454544f;
}

void tone_map_rgba8(const vorta::render_buffer_t& buffer, std::uint8_t* out, tbb::task_group_context& context)
{
    const float exponent = display_exponent(buffer.gamma);
    const __m128 scale = buffer_scale(buffer);
    // The pixels are read as four consecutive floats each, which is the stride used by both loops.
    const float* pixels = reinterpret_cast<const float*>(buffer.pixels.data());
    for_each_pixel_block(pixel_count(buffer), context, [&](const tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i != range.end(); ++i)
            store_bytes(colour_power(pixels + 4 * i, scale, exponent), out + 4 * i);
    });
}

void compute_images(vorta::render_buffer_t& buffer, tbb::task_group_context& context, gilext::rgba32f_image_t& linear,
                    gilext::rgba8_image_t& display)
{
    std::lock_guard lock(buffer.mutex);
    // The float image uses the clamped gamma alone, while the 8-bit image additionally applies the
    // display exponent.
    const float k = limited_gamma(buffer.gamma);
    const float k8 = k * 0.45454544f;
    const int width = std::max(buffer.width, 0);
    const int height = std::max(buffer.height, 0);
    linear.recreate(width, height);
    display.recreate(width, height);
    const __m128 scale = buffer_scale(buffer);
    const float* pixels = reinterpret_cast<const float*>(buffer.pixels.data());
    // scoped_channel_value<float> is a float in layout; the rows are contiguous.
    float* linear_out = reinterpret_cast<float*>(boost::gil::interleaved_view_get_raw_data(boost::gil::view(linear)));
    std::uint8_t* display_out = boost::gil::interleaved_view_get_raw_data(boost::gil::view(display));
    // Capping the count at width × height keeps writes inside both freshly recreated images.
    for_each_pixel_block(std::min(pixel_count(buffer), width * height), context, [&](const tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i != range.end(); ++i) {
            const float* p = pixels + 4 * i;
            _mm_storeu_ps(linear_out + 4 * i, colour_power(p, scale, k));
            store_bytes(colour_power(p, scale, k8), display_out + 4 * i);
        }
    });
}

void compute_images(const plexo::iptr<vorta::i_renderer_t>& renderer, const std::shared_ptr<vorta::render_buffer_t>& buffer,
                    gilext::rgba32f_image_t& linear, gilext::rgba8_image_t& display)
{
    // Runs under the renderer's task group context, so stopping the renderer's work can also
    // cancel this conversion.
    compute_images(*buffer, renderer->get_task_group_context(), linear, display);
}

} // namespace app
