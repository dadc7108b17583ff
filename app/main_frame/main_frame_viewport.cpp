// The main window's viewport glue: where the image sits in the canvas, the scroll bars
// that move it, what the canvas draws each frame and the focus-pick bubble's position.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"
#include "app/main_frame/tip_window.h"
#include "app/main_frame/view_popups.h"
#include "app/ui/zanto_scroll_bar.h"

#include "render_api/i_renderer.h"

#include <wx/sizer.h>
#include <wx/utils.h>

namespace app {

namespace {

scroll_state_t scroll_state(const wxFlexGridSizer* grid, const ZantorisWidgets::ZantoScrollBar* bar)
{
    scroll_state_t state;
    if (!grid || !bar)
        return state;
    state.shown = grid->IsShown(const_cast<ZantorisWidgets::ZantoScrollBar*>(bar));
    state.offset = int(bar->thumb_start() * bar->scale);
    state.range = bar->thumb_range();
    return state;
}

} // namespace

wxSize MainFrame::get_render_resolution() const
{
    if (application->renderer) {
        const auto r = application->renderer->get_resolution();
        return {r[0], r[1]};
    }
    std::lock_guard lock(picture_mutex);
    return {tone_mapped.width, tone_mapped.height};
}

image_layout_input_t MainFrame::image_layout() const
{
    image_layout_input_t in;
    in.fit = fit_viewport_of(application->document_settings);
    const wxSize resolution = get_render_resolution();
    in.render_width = resolution.x;
    in.render_height = resolution.y;
    const wxSize size = canvas->gl_size();
    in.canvas_width = size.x;
    in.canvas_height = size.y;
    in.horizontal = scroll_state(viewport_grid, horizontal_bar);
    in.vertical = scroll_state(viewport_grid, vertical_bar);
    return in;
}

image_rect_t MainFrame::get_image_rect() const { return image_rect(image_layout()); }

wxPoint MainFrame::window_to_image(const wxPoint& position) const
{
    const int window[2] = {position.x, position.y};
    int image[2];
    app::window_to_image(image_layout(), window, image);
    return {image[0], image[1]};
}

void MainFrame::draw_viewport_frame(const std::function<void(const canvas_frame_t&)>& draw)
{
    // The picture is kept as RGB; the canvas takes RGBA.
    std::vector<std::uint32_t> rgba;
    canvas_frame_t frame;
    {
        std::lock_guard lock(picture_mutex);
        if (tone_mapped.width <= 0 || tone_mapped.height <= 0)
            return;
        const std::size_t count = std::size_t(tone_mapped.width) * std::size_t(tone_mapped.height);
        rgba.resize(count);
        auto* out = reinterpret_cast<unsigned char*>(rgba.data());
        for (std::size_t i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c)
                out[4 * i + c] = tone_mapped.rgb[3 * i + c];
            out[4 * i + 3] = 255;
        }
        frame.framebuffer_size[0] = tone_mapped.width;
        frame.framebuffer_size[1] = tone_mapped.height;
    }
    frame.framebuffer = rgba.data();
    frame.channel_flags = channel_flags;
    const image_layout_input_t layout = image_layout();
    frame.render_resolution[0] = layout.render_width;
    frame.render_resolution[1] = layout.render_height;
    frame.image_rect = image_rect(layout);
    draw(frame);
}

void MainFrame::update_scroll_bars()
{
    if (!canvas || !viewport_grid)
        return;
    Layout();
    const image_layout_input_t layout = image_layout();
    const scroll_bar_plan_t plan = plan_scroll_bars(layout);
    viewport_grid->Show(horizontal_bar, plan.horizontal);
    viewport_grid->Show(vertical_bar, plan.vertical);
    // Thumbs start centred.
    if (plan.horizontal)
        horizontal_bar->SetThumb(plan.horizontal_range / 2, plan.horizontal_range);
    if (plan.vertical)
        vertical_bar->SetThumb(plan.vertical_range / 2, plan.vertical_range);
    Layout();
}

void MainFrame::move_tip_window()
{
    if (!tip_window)
        return;
    const wxPoint mouse = wxGetMousePosition();
    const int at[2] = {mouse.x, mouse.y};
    int origin[2];
    tip_window_origin(at, tip_window->GetSize().x, origin);
    tip_window->Move(origin[0], origin[1]);
}

} // namespace app
