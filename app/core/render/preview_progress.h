#pragma once

// The pass observer of a preview render (asset thumbnails, material previews): reports
// progress after every pass and, once the samples per pixel reach the target at the
// requested size, tone-maps the render buffer into an 8-bit RGBA image and stops the
// render thread.

#include "imaging/pixel_types.h"
#include "render_api/i_renderer.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"
#include "scenix/vec.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

namespace app {

class preview_progress_t {
public:
    // `output` must outlive the render; it is written on the render thread, complete before
    // the renderer's join returns. `emissive` normalises the exposure from the image.
    preview_progress_t(plexo::iptr<vorta::i_renderer_t> renderer, const scenix::math::vec2i& resolution, int target_passes,
                       bool emissive, std::function<bool(float)> progress, boost::shared_ptr<gilext::any_image_t>* output);

    // True lets the render go on; false stops it (the image is made, or progress said no).
    bool operator()(const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>& stats) const;

private:
    void make_image(const vorta::render_buffer_t& buffer) const;

    plexo::iptr<vorta::i_renderer_t> m_renderer;
    scenix::math::vec2i m_resolution;
    int m_target_passes;
    bool m_emissive;
    std::function<bool(float)> m_progress;
    boost::shared_ptr<gilext::any_image_t>* m_output;
};

// One colour byte of a preview: trunc(255 × min(1, (scale × value)^0.45454544)); 0 for a
// value that is not positive.
std::uint8_t preview_colour_byte(float scaled);
// The alpha byte: trunc(255 × clamp(alpha, 0, 1)).
std::uint8_t preview_alpha_byte(float alpha);

} // namespace app
