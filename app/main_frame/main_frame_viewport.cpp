// The main window's viewport glue: where the image sits in the canvas, the scroll bars
// that move it, what the canvas draws each frame and the focus-pick bubble's position.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"
#include "app/main_frame/tip_window.h"
#include "app/main_frame/view_popups.h"
#include "app/ui/zanto_scroll_bar.h"

#include "render_api/i_renderer.h"

#include "scenix/path_node.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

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
    std::lock_guard lock(framebuffer_mutex);
    return {framebuffer_size[0], framebuffer_size[1]};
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
    // Computed before the locks: the render resolution may read the frame buffer's size.
    const image_layout_input_t layout = image_layout();
    // Always this order: frame buffer, then selection mask.
    std::lock_guard frame_lock(framebuffer_mutex);
    std::lock_guard mask_lock(selection_mask_mutex);
    canvas_frame_t frame;
    const std::size_t pixels = std::size_t(std::max(framebuffer_size[0], 0)) * std::size_t(std::max(framebuffer_size[1], 0));
    if (!framebuffer.empty() && framebuffer.size() >= pixels) {
        frame.framebuffer = framebuffer.data();
        frame.framebuffer_size[0] = framebuffer_size[0];
        frame.framebuffer_size[1] = framebuffer_size[1];
    }
    const std::size_t mask_pixels =
        std::size_t(std::max(selection_mask_size[0], 0)) * std::size_t(std::max(selection_mask_size[1], 0));
    if (!selection_mask.empty() && selection_mask.size() >= mask_pixels) {
        frame.selection_mask = selection_mask.data();
        frame.selection_mask_size[0] = selection_mask_size[0];
        frame.selection_mask_size[1] = selection_mask_size[1];
    }
    // Nothing rendered yet: the canvas keeps the window's background.
    if (!frame.framebuffer && !application->renderer)
        return;
    frame.channel_flags = channel_flags;
    frame.render_resolution[0] = layout.render_width;
    frame.render_resolution[1] = layout.render_height;
    frame.image_rect = image_rect(layout);
    draw(frame);
}

void MainFrame::update_gizmo()
{
    canvas->set_gizmo(nullptr);
    const auto& selection = application->selection;
    if (selection.empty())
        return;
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (const auto& node : selection) {
        if (!node)
            continue;
        const scenix::matrix_t world = node->get_world_matrix();
        for (int i = 0; i < 3; ++i)
            sum[i] += world.c[3][i];
        ++count;
    }
    if (!count)
        return;
    gizmo = std::make_shared<gizmo_state_t>();
    for (int i = 0; i < 3; ++i)
        gizmo->center[i] = float(sum[i] / count);
    const auto& renderer = application->renderer;
    if (!renderer)
        return;
    const float t = application->get_current_time();
    double view[16], projection[16];
    if (!renderer->get_view_matrix(t, view) || !renderer->get_projection_matrix(t, 0.1, 1000, projection))
        return;
    const image_rect_t rect = get_image_rect();
    const int viewport[4] = {rect.x, rect.y, rect.width, rect.height};
    const float pixel_scale = GetDPIScaleFactor() < 1.5 ? 1.0f : 2.0f;
    if (gizmo->update_projection(view, projection, viewport, pixel_scale))
        canvas->set_gizmo(gizmo);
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
