// The main window's viewport glue: where the image sits in the canvas, the scroll bars
// that move it, what the canvas draws each frame and the focus-pick bubble's position.

#include "app/main_frame/main_frame.h"

#include "app/core/commands/multi_command.h"
#include "app/core/application/app_manager.h"
#include "app/core/camera/current_camera.h"
#include "app/core/geometry/scene_bounds.h"
#include "app/editor/editor.h"
#include "app/main_frame/tip_window.h"
#include "app/main_frame/view_popups.h"
#include "app/ui/zanto_scroll_bar.h"
#include "app/viewport/screen_fit.h"
#include "app/viewport/gizmo_ui_status.h"

#include "render_api/hit.h"
#include "render_api/i_renderer.h"

#include "scenix/camera_scenes.h"
#include "scenix/commands.h"
#include "scenix/params.h"
#include "scenix/path_node.h"

#include <wx/cursor.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <iostream>
#include <utility>

namespace app {

namespace {

// Snapshot of one scroll bar for the image layout. A missing grid or bar gives a
// default-constructed state. The offset is the thumb start multiplied by the bar's scale and
// truncated to int. The const_cast is there only because the sizer's IsShown takes a non-const
// window pointer.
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

// The states whose drag hides the selection outline while it runs: every state but those
// that merely wait (idle, focus pick, library drag, animation render).
bool hides_selection_mask(const ui_status_t* state)
{
    // A null state never hides the mask.
    return state && !dynamic_cast<const idle_ui_status_t*>(state) && !dynamic_cast<const pick_focus_point_ui_status_t*>(state) &&
           !dynamic_cast<const library_drag_ui_status_t*>(state) &&
           !dynamic_cast<const rendering_animation_ui_status_t*>(state);
}

} // namespace

bool MainFrame::is_idle() const { return dynamic_cast<const idle_ui_status_t*>(interaction.get()) != nullptr; }

void MainFrame::capture_mouse()
{
    if (canvas && !canvas->HasCapture())
        canvas->CaptureMouse();
}

// Leaves whatever interaction is running and goes back to idle. The mouse capture is released and
// the cursor reset. If the ended state had hidden the selection outline, the outline is turned
// back on and redrawn.
void MainFrame::end_interaction()
{
    // Read before the exchange below, because after it the interaction is always idle and would
    // never hide the mask.
    const bool restore_mask = hides_selection_mask(interaction.get());
    if (canvas) {
        if (canvas->HasCapture())
            canvas->ReleaseMouse();
        canvas->SetCursor(wxNullCursor);
    }
    // The old state goes after the new one is in place: a gizmo drag records its undo step
    // as it goes, and that command's hooks must see the idle state.
    std::shared_ptr<ui_status_t> ended = std::exchange(interaction, idle_ui_status_t::create());
    ended.reset();
    if (!restore_mask)
        return;
    // The timer's handler does the same re-enable as the lines below. Stopping it keeps it from
    // running again after this.
    selection_timer.Stop();
    {
        std::lock_guard lock(selection_mask_mutex);
        mask_enabled = true;
        mask_dirty = true;
    }
    update_selection_mask();
}

// Brings any interaction to an end before the window closes. The tip is dismissed first, so the
// is_idle check afterwards sees whether a state other than the focus pick is still running.
void MainFrame::end_interaction_for_close()
{
    // The bubble's close ends the focus pick itself.
    if (tip_window)
        tip_window->dismiss();
    if (!is_idle())
        end_interaction();
    wheel_dolly.reset();
}

// Turns the selection outline back on and marks it dirty under its mutex, as end_interaction does,
// then redraws it.
void MainFrame::OnSelectionTimer(wxTimerEvent&)
{
    {
        std::lock_guard lock(selection_mask_mutex);
        mask_enabled = true;
        mask_dirty = true;
    }
    update_selection_mask();
}

// A drag from the library can only begin from idle; in any other state the call is ignored. The
// mouse is captured so the drag keeps getting events outside the canvas.
void MainFrame::start_library_drag(std::uint64_t page, std::uint64_t item)
{
    if (!is_idle())
        return;
    interaction = library_drag_ui_status_t::create(application, page, item);
    capture_mouse();
    if (canvas)
        canvas->SetCursor(wxCursor(wxCURSOR_HAND));
}

// The renderer's resolution wins when there is a renderer. Without one, the size of the last frame
// buffer is used.
wxSize MainFrame::get_render_resolution() const
{
    if (application->renderer) {
        const auto r = application->renderer->get_resolution();
        return {r[0], r[1]};
    }
    // Takes framebuffer_mutex, which is why draw_viewport_frame builds its layout before it locks
    // that mutex.
    std::lock_guard lock(framebuffer_mutex);
    return {framebuffer_size[0], framebuffer_size[1]};
}

// Collects everything image_rect and window_to_image need into one value: the fit flag, the render
// resolution, the canvas's GL size and both scroll bars' state. canvas is dereferenced, so it must
// exist.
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

// Maps a canvas position to image coordinates through the same layout that places the image.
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
    // Negative sizes count as 0. The buffer is attached only if it holds at least width times
    // height elements; for example, 640 x 480 needs 307200. Otherwise frame.framebuffer stays
    // unset.
    const std::size_t pixels = std::size_t(std::max(framebuffer_size[0], 0)) * std::size_t(std::max(framebuffer_size[1], 0));
    if (!framebuffer.empty() && framebuffer.size() >= pixels) {
        frame.framebuffer = framebuffer.data();
        frame.framebuffer_size[0] = framebuffer_size[0];
        frame.framebuffer_size[1] = framebuffer_size[1];
    }
    // The same size check as for the frame buffer, applied to the selection mask.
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
    // draw runs while both locks are held. The pointers put into frame point into framebuffer and
    // selection_mask and are valid only during that call.
    frame.channel_flags = channel_flags;
    frame.render_resolution[0] = layout.render_width;
    frame.render_resolution[1] = layout.render_height;
    frame.image_rect = image_rect(layout);
    draw(frame);
}

// True while a drag that disabled the outline is running, unless that drag is a gizmo drag.
bool MainFrame::gizmo_hidden_for_navigation() const
{
    // A gizmo drag hides the outline too, but its own handles stay in view.
    return !mask_enabled && !dynamic_cast<const gizmo_ui_status_t*>(interaction.get());
}

// Rebuilds the transform gizmo for the current selection. It is placed at the mean of the world
// translations (matrix column 3) of the non-null selected nodes. For example, nodes at x = 0 and x
// = 4 put it at x = 2.
void MainFrame::update_gizmo()
{
    // Cleared first, so every early return below leaves no gizmo on the canvas.
    canvas->set_gizmo(nullptr);
    const auto& selection = application->selection;
    if (selection.empty() || gizmo_hidden_for_navigation())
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
    // The handle under the pointer stays lit across the rebuild.
    const int hovered = gizmo ? gizmo->hovered : -1;
    gizmo = std::make_shared<gizmo_state_t>();
    gizmo->hovered = hovered;
    for (int i = 0; i < 3; ++i)
        gizmo->center[i] = float(sum[i] / count);
    // Without a renderer the new gizmo is kept in the member but never handed to the canvas.
    const auto& renderer = application->renderer;
    if (!renderer)
        return;
    const float t = application->get_current_time();
    double view[16], projection[16];
    if (!renderer->get_view_matrix(t, view) || !renderer->get_projection_matrix(t, 0.1, 1000, projection))
        return;
    const image_rect_t rect = get_image_rect();
    const int viewport[4] = {rect.x, rect.y, rect.width, rect.height};
    // Only two scales are used: a DPI factor of 1.25 gives 1, and 1.5 or more (for example 2.0)
    // gives 2.
    const float pixel_scale = GetDPIScaleFactor() < 1.5 ? 1.0f : 2.0f;
    // The canvas gets the gizmo only if its projection succeeds.
    if (gizmo->update_projection(view, projection, viewport, pixel_scale))
        canvas->set_gizmo(gizmo);
}

// Plans, shows and hides both scroll bars for the current render resolution and canvas size.
void MainFrame::update_scroll_bars()
{
    if (!canvas || !viewport_grid)
        return;
    // The first Layout makes the canvas's GL size current before the plan is made. The second one,
    // at the end, reflows the grid after bars have been shown or hidden.
    Layout();
    const image_layout_input_t layout = image_layout();
    // Remembered so that follow_render_resolution can tell when the resolution changes.
    scroll_bars_resolution = wxSize(layout.render_width, layout.render_height);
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

// Rebuilds the bars only when the render resolution differs from the one they were built for. A
// rebuild also re-centres the thumbs.
void MainFrame::follow_render_resolution()
{
    if (canvas && viewport_grid && get_render_resolution() != scroll_bars_resolution)
        update_scroll_bars();
}

// Only while the focus pick runs: motion in any other state leaves the bubble alone.
void MainFrame::move_tip_window()
{
    if (!tip_window || !dynamic_cast<const pick_focus_point_ui_status_t*>(interaction.get()))
        return;
    const wxPoint mouse = wxGetMousePosition();
    int display = wxDisplay::GetFromPoint(mouse);
    // A pointer that is on no display falls back to display 0.
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetGeometry();
    const wxSize size = tip_window->GetSize();
    const int at[2] = {mouse.x, mouse.y};
    const int bubble[2] = {size.x, size.y};
    const int screen[4] = {area.x, area.y, area.width, area.height};
    int origin[2];
    // The origin is first placed relative to the pointer, then moved so the whole bubble stays
    // inside that display's area.
    tip_window_origin(at, bubble[0], origin);
    fit_tip_on_screen(at, bubble, screen, origin);
    tip_window->Move(origin[0], origin[1]);
}

// Starts a focus pick, but only from idle. Of the two callbacks given to the bubble, one picks at
// the pointer and the other ends the interaction.
void MainFrame::pick_focus_point()
{
    if (!is_idle())
        return;
    interaction = pick_focus_point_ui_status_t::create();
    // The bubble clears the pointer itself when it closes.
    tip_window = new TipWindow(
        this, _("Pick the point in the scene that should be in focus"), [this] { pick_focus_at_pointer(); },
        [this] { end_interaction(); }, 150, &tip_window);
    move_tip_window();
}

// Sets the camera's focal distance to the distance of the scene point under the pointer. It
// returns without any change when the pointer is off the image, nothing is hit, or there is no
// current sensor node.
void MainFrame::pick_focus_at_pointer()
{
    press_position = canvas->ScreenToClient(wxGetMousePosition());
    const double scale = canvas->GetContentScaleFactor();
    // Client coordinates become canvas pixels. With a content scale of 2, client (100, 50) becomes
    // (200, 100).
    press_position = wxPoint(int(press_position.x * scale), int(press_position.y * scale));
    if (!is_mouse_over_image())
        return;
    const vorta::hit_t hit = pick_at_film(press_film());
    if (!hit.is_hit())
        return;
    const scenix::path_node_ptr camera = application->get_current_sensor_node();
    if (!camera)
        return;
    const auto& graph = application->scene_graph;
    const scenix::map_ptr old_params = camera->get_local_params();
    // Starts from a copy of the camera's local parameters, or an empty map if it has none, and
    // turns auto focus off in it.
    plexo::any_map params = old_params ? old_params->get() : plexo::any_map();
    params[scenix::params::_auto_focus_] = false;
    const plexo::any_map in_force = camera->get_params() ? camera->get_params()->get() : plexo::any_map();
    // update_scene writes into params the values that follow from setting the focal distance to
    // hit.t in the camera's current scene. It is given the camera's parameters in force as input.
    scenix::update_scene(in_force, in_force, scenix::params::_focal_distance_, scenix::camera_current_scene(camera), hit.t, params);
    // The result is one recorded command that replaces the camera's local parameters with the
    // edited map.
    execute_and_record_command(create_multi_command(
        application,
        {scenix::create_node_params_command(graph, scenix::node_params_command_node, camera, old_params,
                                            graph->make_params(std::move(params)))},
        0x1233));
}

namespace {

// Used only for the bounds printed by OnZoomExtents.
std::ostream& operator<<(std::ostream& out, const scenix::math::vec3f& v)
{
    return out << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")";
}

} // namespace

// Zooms the current camera to the bounds of the whole scene graph and prints the box's min, max
// and size to standard output. Nothing happens if try_modify_camera refuses or there is no scene
// graph.
void MainFrame::OnZoomExtents(wxCommandEvent&)
{
    if (!try_modify_camera() || !application->scene_graph)
        return;
    scenix::box_t box;
    compute_bounds_of_children(*application->scene_graph->get_path_nodes(), false, 2, box);
    std::cout << "Min: " << box.min << "\n"
              << "Max: " << box.max << "\n"
              << "Size: " << (box.max - box.min) << std::endl;
    zoom_to_box(box);
}

// The same as OnZoomExtents, but bounded by the selected nodes only.
void MainFrame::OnZoomExtentsSelected(wxCommandEvent&)
{
    if (!try_modify_camera())
        return;
    scenix::box_t box;
    compute_bounds_of_nodes(application->selection, false, 2, box);
    zoom_to_box(box);
}

// An empty box, or no camera from get_current_camera, leaves the view unchanged. Otherwise the
// gizmo is dropped and the camera's transform parameters are replaced with the new ones through
// execute_command. pick_focus_at_pointer uses execute_and_record_command instead.
void MainFrame::zoom_to_box(const scenix::box_t& box)
{
    scenix::path_node_ptr node;
    plexo::any_map params;
    if (box.empty() || !get_current_camera(box, node, params))
        return;
    canvas->set_gizmo(nullptr);
    const auto& graph = application->scene_graph;
    execute_command(create_multi_command(
        application,
        {scenix::create_node_params_command(graph, scenix::node_params_command_transform, node, node->get_transform_params(),
                                            graph->make_params(std::move(params)))},
        0x31));
}

} // namespace app
