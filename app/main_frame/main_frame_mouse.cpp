// The viewport's mouse: presses remember where they happened, motion drives camera and
// gizmo drags, the wheel dollies, a release selects or ends the drag.
//
// Positions are kept in the canvas's GL pixels (physical pixels on a scaled display), the
// unit of the image rectangle.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/selection_command.h"
#include "app/editor/editor.h"
#include "app/library/library.h"
#include "app/viewport/camera_ui_status.h"
#include "app/viewport/gizmo_ui_status.h"

#include "render_api/hit.h"

#include <wx/utils.h>

#include <iostream>
#include <set>

namespace app {

namespace {

// Scales logical window coordinates to GL pixels and truncates. At scale 2, (10, 15) becomes (20,
// 30).
wxPoint gl_position(const wxWindow& canvas, const wxPoint& logical)
{
    const double scale = canvas.GetContentScaleFactor();
    return {int(logical.x * scale), int(logical.y * scale)};
}

// Tab makes every drag ten times finer.
float speed_factor() { return wxGetKeyState(WXK_TAB) ? 0.1f : 1.f; }

} // namespace

// Maps the event position to GL pixels, then to image pixels, then divides by the render
// resolution. An image point (480, 270) at 1920×1080 gives (0.25, 0.25). Values outside 0 to 1 lie
// off the image.
vorta::math::vec<float, 2> MainFrame::mouse_to_film(const wxMouseEvent& event)
{
    const wxPoint image = window_to_image(gl_position(*canvas, event.GetPosition()));
    const wxSize resolution = get_render_resolution();
    return {float(image.x) / float(resolution.x), float(image.y) / float(resolution.y)};
}

// Same mapping for the stored position, which is already in GL pixels.
vorta::math::vec<float, 2> MainFrame::press_film() const
{
    const wxPoint image = window_to_image(press_position);
    const wxSize resolution = get_render_resolution();
    return {float(image.x) / float(resolution.x), float(image.y) / float(resolution.y)};
}

// Tests the stored press position, not the live mouse. It needs both a point on the film and a
// point inside the canvas. Handlers update press_position before calling it.
bool MainFrame::is_mouse_over_image() const
{
    const vorta::math::vec<float, 2> film = press_film();
    const wxSize size = canvas->gl_size();
    return film[0] >= 0.f && film[0] <= 1.f && film[1] >= 0.f && film[1] <= 1.f && press_position.x >= 0 &&
           press_position.x < size.x && press_position.y >= 0 && press_position.y < size.y;
}

// Without a renderer, the hit keeps these defaults and is_hit decides whether anything was picked.
vorta::hit_t MainFrame::pick_at_film(const vorta::math::vec<float, 2>& film)
{
    vorta::hit_t hit;
    hit.position = {0.f, 0.f, 0.f};
    hit.normal = {0.f, 0.f, 1.f};
    if (const auto& renderer = application->renderer)
        renderer->intersect(renderer->generate_ray(film, {0.5f, 0.5f}, 0.f, 2), hit);
    return hit;
}

bool MainFrame::is_panning() const { return dynamic_cast<const pan_camera_ui_status_t*>(interaction.get()) != nullptr; }
bool MainFrame::is_rotating() const { return dynamic_cast<const rotate_camera_ui_status_t*>(interaction.get()) != nullptr; }

// The editor decides when one exists. Otherwise the camera must be neither imported nor locked.
bool MainFrame::try_modify_camera()
{
    if (application->editor)
        return application->editor->try_modify_camera(this);
    return !application->is_current_sensor_imported() && !application->is_current_sensor_locked();
}

void MainFrame::hide_selection_mask_for_navigation()
{
    {
        // The mask flags are shared with the code behind the mutex, so they change under the lock.
        std::lock_guard lock(selection_mask_mutex);
        mask_enabled = false;
        mask_dirty = true;
    }
    // The gizmo goes with the outline, at once: the next pass would only bring it back
    // (update_gizmo leaves it out until the outline returns).
    if (gizmo_hidden_for_navigation() && canvas->get_gizmo()) {
        canvas->set_gizmo(nullptr);
        update_gl_canvas();
    }
    // Each call restarts the one-shot timer, so the mask returns only after the delay has passed
    // without navigation.
    selection_timer.StartOnce(selection_mask_delay_ms);
}

void MainFrame::OnLeftDown(wxMouseEvent& event)
{
    // Skip lets the event continue to other handlers as well.
    event.Skip();
    press_position = gl_position(*canvas, event.GetPosition());
}

void MainFrame::OnRightUp(wxMouseEvent& event)
{
    event.Skip();
    press_position = gl_position(*canvas, event.GetPosition());
    // A right release ends any open drag.
    if (!is_idle())
        end_interaction();
}

void MainFrame::OnMouseCaptureLost(wxMouseCaptureLostEvent& event)
{
    event.Skip();
    // Losing capture ends the drag, so none stays open without mouse events.
    if (!is_idle())
        end_interaction();
}

void MainFrame::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    press_position = gl_position(*canvas, event.GetPosition());
    // Taken from the global mouse state, not from the event.
    const bool control = wxGetMouseState().ControlDown();
    if (!is_idle()) {
        // Every drag ends here, before a library item released over the image drops there:
        // the drop's questions, messages and failures find no drag open.
        const auto* drag = dynamic_cast<const library_drag_ui_status_t*>(interaction.get());
        const bool library_item = drag != nullptr;
        const bool dropped = drag && is_mouse_over_image();
        // The page, the item and whether the release is over the image are read before
        // end_interaction runs.
        auto* page = drag ? reinterpret_cast<LibraryPage*>(drag->page) : nullptr;
        auto* item = drag ? reinterpret_cast<ImageThumbnailItem*>(drag->item) : nullptr;
        end_interaction();
        if (dropped)
            library_drop(event, page, item);
        // The library page refreshes its mouse state after every library drag, dropped or not.
        if (library_item && application->library)
            if (LibraryPage* page = application->library->current_page())
                page->refresh_mouse();
        return;
    }
    // A release after a press elsewhere (a drag started in the library) selects nothing.
    if (application->last_left_down_window != canvas)
        return;
    click_selection(event, control);
}

// A click off the image, or one that hits nothing, yields an empty selection and so clears it.
// With Control, each chosen node is toggled: {A, B} with chosen {B, C} gives {A, C}. A Control
// click whose menu chose nothing also clears.
void MainFrame::click_selection(wxMouseEvent& event, bool control)
{
    scenix::path_node_set_t selection;
    if (is_mouse_over_image()) {
        const vorta::hit_t hit = pick_at_film(mouse_to_film(event));
        if (hit.is_hit() && hit.node) {
            scenix::path_node_set_t chosen;
            show_selection_menu(event, hit, chosen);
            if (control && !chosen.empty()) {
                selection = application->selection;
                for (const scenix::path_node_ptr& node : chosen)
                    if (!selection.erase(node))
                        selection.insert(node);
            } else {
                selection = std::move(chosen);
            }
        }
    }
    // An unchanged selection records no command.
    if (selection == application->selection)
        return;
    execute_and_record_command(create_selection_command(application, application->selection, selection, 0x1A18));
}

void MainFrame::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxMouseState mouse = wxGetMouseState();
    const wxPoint position = gl_position(*canvas, event.GetPosition());
    const bool shift = mouse.ShiftDown();
    // Releasing Shift during a pan, or pressing it during a rotation, restarts the drag as the
    // other kind. Shift means pan.
    const bool switching = (is_rotating() && shift) || (is_panning() && !shift);
    if ((is_idle() && is_mouse_over_image()) || switching) {
        // A camera drag starts only with the left button and Control held, and only when the
        // camera may be modified.
        if (mouse.LeftIsDown() && wxGetMouseState().ControlDown() && try_modify_camera())
            start_camera_drag(shift);
    } else if (auto* camera = dynamic_cast<camera_ui_status_t*>(interaction.get())) {
        if (renderer_has_first_pass()) {
            hide_selection_mask_for_navigation();
            // The delta runs from the previous motion event, since press_position is updated each
            // time.
            const vorta::math::vec<float, 2> delta(float(position.x - press_position.x), float(position.y - press_position.y));
            camera->drag(mouse_to_film(event), delta, speed_factor());
            std::cout << position.x << " " << position.y << std::endl;
        }
    } else if (auto* drag = dynamic_cast<gizmo_ui_status_t*>(interaction.get())) {
        if (renderer_has_first_pass()) {
            hide_selection_mask_for_navigation();
            const vorta::math::vec<float, 2> delta(float(position.x - press_position.x), float(position.y - press_position.y));
            drag->drag(mouse_to_film(event), delta, speed_factor());
        }
    }
    if (dynamic_cast<const library_drag_ui_status_t*>(interaction.get()))
        canvas->SetCursor(wxCursor(wxCURSOR_HAND));
    // Keeps deltas per event and keeps is_mouse_over_image on the live position.
    press_position = position;
    if (is_idle())
        hover_gizmo(event, mouse.LeftIsDown());
    // Checked again because hover_gizmo may just have started a gizmo drag.
    if (is_idle())
        probe_d_tree(mouse_to_film(event));
}

// True without a renderer or while paused, so navigation is never blocked by a renderer that is
// not rendering.
bool MainFrame::renderer_has_first_pass() const
{
    const auto& renderer = application->renderer;
    // Navigation waits for a first image after each restart.
    return !renderer || renderer->get_pass() != 0 || renderer->is_paused();
}

// A drag of the same kind already running starts nothing. The current status is handed to the new
// one.
void MainFrame::start_camera_drag(bool pan)
{
    const scenix::path_t camera = application->get_current_sensor_path();
    std::shared_ptr<ui_status_t> next;
    if (pan && !is_panning())
        next = pan_camera_ui_status_t::create(application, *this, press_film(), camera, interaction);
    else if (!pan && !is_rotating())
        next = rotate_camera_ui_status_t::create(application, *this, press_film(), camera, interaction);
    // A camera whose view cannot be read starts nothing.
    if (!next)
        return;
    interaction = std::move(next);
    capture_mouse();
}

void MainFrame::hover_gizmo(const wxMouseEvent& event, bool left_down)
{
    // Nothing is picked without a gizmo.
    if (!gizmo)
        return;
    const vorta::math::vec<float, 2> film = mouse_to_film(event);
    gizmo_vec3_t hit{};
    const int handle = canvas->pick_gizmo({film[0], film[1]}, hit);
    // The canvas is redrawn only when the hovered handle changes. A negative handle means none.
    if (handle != gizmo->hovered) {
        gizmo->hovered = handle;
        update_gl_canvas();
    }
    // A left press over a handle starts a gizmo drag from the picked point.
    if (handle >= 0 && left_down) {
        interaction = gizmo_ui_status_t::create(application, *this, gizmo, film, {hit[0], hit[1], hit[2]});
        capture_mouse();
    }
}

void MainFrame::OnMouseWheel(wxMouseEvent& event)
{
    event.Skip();
    // The base speed is 0.15, or 0.015 with Tab held.
    const float speed = 0.15f * speed_factor();
    if (!is_idle() || !is_mouse_over_image() || !try_modify_camera())
        return;
    hide_selection_mask_for_navigation();
    const vorta::math::vec<float, 2> film = mouse_to_film(event);
    // Notches of the wheel: a rotation of 240 with a delta of 120 gives 2. A zero delta gives 0.
    const float amount = event.GetWheelDelta() ? float(event.GetWheelRotation()) / float(event.GetWheelDelta()) : 0.f;
    const vorta::math::vec<float, 2> step(amount, amount);
    // The dolly status is reused across wheel events until it asks for a new step. Creation may
    // fail, hence the check below.
    if (!wheel_dolly || wheel_dolly->starts_new_step(film, step))
        wheel_dolly = dolly_camera_ui_status_t::create(application, *this, film, application->get_current_sensor_path());
    if (wheel_dolly)
        wheel_dolly->drag(film, step, speed);
}

} // namespace app
