#pragma once

// The two tone mappings of a render buffer: the frame buffer the viewport shows (8-bit
// RGBA, display exponent gamma / 2.2) and the pair of images a saved picture is made of
// (linear float RGBA after the gamma exponent, and 8-bit RGBA with a further 1 / 2.2).
//
// Every colour channel is (value × the buffer's scale) raised to the exponent; alpha is never
// scaled or raised. A byte is trunc(255 × clamp(v, 0, 1)): negative values give 0 and a NaN
// gives 255, without a NaN ever reaching an integer conversion. The linear image keeps values
// above 1, gives 0 for negative ones and keeps a NaN.
//
// Pixels are spread over oneTBB workers in `context`, so cancelling it stops an unfinished
// mapping, which then leaves the output partly filled.

#include "imaging/pixel_types.h"
#include "render_api/i_renderer.h"
#include "render_api/render_buffer.h"

#include <tbb/task_group.h>

#include <cstdint>

namespace app {

// The gamma as the tone mappings use it: limited to [0.001, 1000] (a gamma of 0 or less
// would make every pixel black or white).
float limited_gamma(float gamma);

// The frame buffer's exponent: limited_gamma(gamma) / 2.2.
float display_exponent(float gamma);

// width × height RGBA byte quadruples into `out`, from `buffer`, whose mutex the caller holds.
void tone_map_rgba8(const vorta::render_buffer_t& buffer, std::uint8_t* out, tbb::task_group_context& context);

// The saved picture's two images, resized to the buffer's size. Takes the buffer's mutex.
void compute_images(vorta::render_buffer_t& buffer, tbb::task_group_context& context, gilext::rgba32f_image_t& linear,
                    gilext::rgba8_image_t& display);
// The same in the renderer's task-group context.
void compute_images(const plexo::iptr<vorta::i_renderer_t>& renderer, const std::shared_ptr<vorta::render_buffer_t>& buffer,
                    gilext::rgba32f_image_t& linear, gilext::rgba8_image_t& display);

} // namespace app
