// The main window and the renderer: the pass observers that turn every pass into the frame
// buffer the viewport shows, the selection mask, the status line, the render modes, the
// quality target and resolution, pause and resume, and saving the rendered picture.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/dialog_folders.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/render/last_pass.h"
#include "app/core/render/observer_gate.h"
#include "app/core/render/render_progress.h"
#include "app/core/render/render_settings_edit.h"
#include "app/core/render/renderer_settings_change.h"
#include "app/core/render/status_text.h"
#include "app/core/render/tone_mapping.h"
#include "app/editor/editor.h"
#include "app/main_frame/save_image.h"
#include "app/ui/command_ids.h"
#include "app/ui/quality_dialog.h"
#include "app/ui/resolution_dialog.h"

#include "render_api/i_renderer.h"
#include "render_api/params.h"
#include "scenix/params.h"

#include <wx/statusbr.h>
#include <wx/thread.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace app {
namespace {

namespace vp = vorta::params;

// The renderer type of each render-mode command; anything else is global illumination.
plexo::ustring renderer_type_of_command(int id)
{
    const std::pair<int, const plexo::ustring*> modes[] = {
        {command_id::render_studio, &vp::_studio_renderer_}, {command_id::render_albedo, &vp::_albedo_renderer_},
        {command_id::render_normal, &vp::_normal_renderer_}, {command_id::render_direct, &vp::_dl_renderer_},
        {command_id::render_depth, &vp::_depth_renderer_},
    };
    for (const auto& [mode_id, type] : modes)
        if (mode_id == id)
            return *type;
    return vp::_gi_renderer_;
}

std::optional<int> ask_quality(wxWindow* parent, int current)
{
    QualityDialog dialog(parent, current);
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.get_quality();
}

std::optional<size2_t> ask_resolution(wxWindow* parent, const size2_t& current)
{
    ResolutionDialog dialog(parent, current);
    dialog.CentreOnParent();
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.get_resolution();
}

size2_t buffer_size_of(vorta::render_buffer_t& buffer)
{
    std::lock_guard lock(buffer.mutex);
    return {buffer.width, buffer.height};
}

// Whether the renderer's current render has reached its quality target at full resolution.
bool current_render_done(vorta::i_renderer_t& renderer)
{
    // A restarted render keeps the last render's statistics until its first pass.
    if (renderer.get_pass() == 0)
        return false;
    const size2_t size = buffer_size_of(*renderer.get_render_buffer());
    const auto& stats = renderer.get_render_stats();
    std::lock_guard lock(stats->mutex);
    return rendering_done(renderer.get_quality(), stats->samples_per_pixel, size, renderer.get_resolution());
}

} // namespace

void MainFrame::attach_renderer()
{
    vorta::i_renderer_t* renderer = application->renderer.get();
    if (!renderer)
        return;
    // The observers keep the renderer they were given: it outlives them (they die with it),
    // and the render thread must not read the application's renderer member, which the GUI
    // thread replaces with a new document.
    // Each attachment has its own gate: detaching closes it, so a call the renderer had
    // already copied out never reaches a window that is going or watching another renderer.
    auto gate = std::make_shared<observer_gate_t>();
    observer_gate = gate;
    pass_observer_id = renderer->add_pass_observer(
        [this, renderer, gate](const std::shared_ptr<vorta::render_buffer_t>& buffer,
                               const std::shared_ptr<vorta::render_stats_t>& stats) {
            bool keep_observing = true;
            gate->run([&] { keep_observing = on_render_pass(*renderer, buffer, stats); });
            return keep_observing;
        });
    params_observer_id = renderer->add_params_observer([this, gate] { gate->run([this] { on_render_params_changed(); }); });
    {
        std::lock_guard lock(framebuffer_mutex);
        framebuffer.clear();
    }
    std::lock_guard lock(selection_mask_mutex);
    selection_mask.clear();
    mask_selection = application->selected_geometry_instances;
    mask_dirty = true;
}

void MainFrame::detach_renderer()
{
    if (const auto& renderer = application->renderer) {
        if (pass_observer_id >= 0)
            renderer->remove_pass_observer(pass_observer_id);
        if (params_observer_id >= 0)
            renderer->remove_params_observer(params_observer_id);
    }
    pass_observer_id = -1;
    params_observer_id = -1;
    // The renderer may have copied the observers out before the removals: once the gate
    // is closed, no pass is inside on_render_pass any more and none will enter it.
    if (observer_gate)
        observer_gate->close();
    observer_gate.reset();
}

bool MainFrame::on_render_pass(vorta::i_renderer_t& renderer, const std::shared_ptr<vorta::render_buffer_t>& buffer,
                               const std::shared_ptr<vorta::render_stats_t>& stats)
{
    return run_pass_observer("Render pass", [&] {
        if (pass_observer_fault)
            pass_observer_fault();
        last_pass.store(buffer, stats);
        tone_map(renderer);
        refresh_selection_mask(&renderer);
        const int quality = renderer.get_quality();
        const size2_t resolution = renderer.get_resolution();
        const size2_t size = buffer_size_of(*buffer);
        bool done;
        {
            std::lock_guard lock(stats->mutex);
            done = rendering_done(quality, stats->samples_per_pixel, size, resolution);
        }
        if (done)
            QueueEvent(new wxCommandEvent(EVT_RENDERING_DONE, 0));
    });
}

void MainFrame::on_render_params_changed()
{
    params_changed = true;
}

void MainFrame::update_framebuffer()
{
    if (application->renderer)
        tone_map(*application->renderer);
}

void MainFrame::tone_map(vorta::i_renderer_t& renderer)
{
    const std::shared_ptr<vorta::render_buffer_t> buffer = last_pass.buffer();
    if (!buffer)
        return;
    {
        std::lock_guard buffer_lock(buffer->mutex);
        if (buffer->stamp == framebuffer_version)
            return;
        std::lock_guard frame_lock(framebuffer_mutex);
        framebuffer_size[0] = buffer->width;
        framebuffer_size[1] = buffer->height;
        framebuffer.resize(std::size_t(std::max(buffer->width, 0)) * std::size_t(std::max(buffer->height, 0)));
        tbb::task_group_context& context = renderer.get_task_group_context();
        tone_map_rgba8(*buffer, reinterpret_cast<std::uint8_t*>(framebuffer.data()), context);
        // A mapping cancelled with the renderer's work is left to be done again.
        if (!context.is_group_execution_cancelled())
            framebuffer_version = buffer->stamp;
    }
    update_gl_canvas();
}

canvas_picture_t MainFrame::picture() const
{
    canvas_picture_t picture;
    std::lock_guard lock(framebuffer_mutex);
    if (framebuffer.empty())
        return picture;
    picture.width = framebuffer_size[0];
    picture.height = framebuffer_size[1];
    picture.rgb.resize(3 * framebuffer.size());
    const auto* rgba = reinterpret_cast<const std::uint8_t*>(framebuffer.data());
    for (std::size_t i = 0; i < framebuffer.size(); ++i)
        for (int c = 0; c < 3; ++c)
            picture.rgb[3 * i + c] = rgba[4 * i + c];
    return picture;
}

void MainFrame::update_selection_mask()
{
    refresh_selection_mask(application->renderer.get());
}

void MainFrame::refresh_selection_mask(vorta::i_renderer_t* renderer)
{
    std::unique_lock lock(selection_mask_mutex);
    const bool rendered = mask_dirty;
    if (mask_dirty) {
        if (!mask_selection.empty() && mask_enabled && renderer) {
            const size2_t size = app::selection_mask_size(renderer->get_resolution());
            selection_mask_size[0] = size[0];
            selection_mask_size[1] = size[1];
            selection_mask.assign(std::size_t(size[0]) * std::size_t(size[1]), 0);
            renderer->render_selection_mask(mask_selection, 2, size, selection_mask.data());
        } else {
            selection_mask.clear();
        }
        mask_dirty = false;
    }
    lock.unlock();
    // The gizmo follows the selection and the camera, which is when the mask is rendered
    // again; it is GL and window work, so the render thread leaves it to the GUI thread.
    if (rendered) {
        if (wxThread::IsMain())
            update_gizmo();
        else
            CallAfter([this] { update_gizmo(); });
    }
    update_gl_canvas();
}

void MainFrame::mark_mask_dirty()
{
    std::lock_guard lock(selection_mask_mutex);
    // The render thread renders the mask from this copy: the selection itself changes on
    // the GUI thread only.
    mask_selection = application->selected_geometry_instances;
    mask_dirty = true;
}

void MainFrame::update_gl_canvas()
{
    // One repaint waits at a time: the render thread asks after every pass, and a quick
    // render's passes can come faster than the canvas paints. The flag drops before the
    // paint, so a pass that lands during it is shown by the next one.
    if (canvas_update_queued.exchange(true))
        return;
    CallAfter([this] {
        canvas_update_queued = false;
        canvas->Refresh(false);
        canvas->Update();
    });
}

// The side windows show the document's state again; their pages re-read it when they exist.
// The pages re-read the document once the command that changed it has returned.
void MainFrame::update_editor_controls()
{
    if (application->editor)
        CallAfter([this] {
            if (application->editor)
                application->editor->update_controls();
        });
}

void MainFrame::OnRefreshTimer(wxTimerEvent&)
{
    if (params_changed) {
        update_framebuffer();
        update_selection_mask();
        params_changed = false;
    }
    refresh_timer.StartOnce(200);
}

void MainFrame::OnRenderingDone(wxCommandEvent&)
{
    // An animation export drives the renderer itself, frame after frame. The event may come
    // from a render that an edit restarted since (the render thread queued it): the new
    // render goes on until it is done itself.
    const auto& renderer = application->renderer;
    if (renderer && !dynamic_cast<rendering_animation_ui_status_t*>(interaction.get()) && current_render_done(*renderer))
        renderer->pause();
    update_render_mode_menu();
    SetStatusText(update_status_text(), 0);
}

wxString MainFrame::update_status_text()
{
    const auto stats = last_pass.stats();
    const auto& renderer = application->renderer;
    if (!stats || !renderer)
        return {};
    std::optional<size2_t> buffer_size;
    if (const auto buffer = last_pass.buffer())
        buffer_size = buffer_size_of(*buffer);
    return status_text(get_renderer_type(), renderer->get_resolution(), renderer->get_quality(), *stats, buffer_size);
}

void MainFrame::OnStatusTimer(wxTimerEvent&)
{
    SetStatusText(update_status_text(), 0);
}

void MainFrame::OnRenderMode(wxCommandEvent& event)
{
    const plexo::any_map old_settings = application->document_settings;
    const plexo::any_map new_settings{{document_key::renderer, plexo::any_map{{scenix::params::_type_, renderer_type_of_command(event.GetId())}}}};
    execute_command(create_multi_command(application, {create_params_command(application, old_settings, new_settings, 0)}, 0x23));
    update_render_mode_menu();
}

// The step's "before" holds the value in force even where the document holds none (a new
// document), so that its Undo hands the renderer that value back instead of leaving the new one.
void MainFrame::record_renderer_choice(const plexo::ustring& key, const boost::any& in_force,
                                       const std::optional<boost::any>& chosen, int flags)
{
    if (const auto change = renderer_choice_change(application->document_settings, key, in_force, chosen))
        execute_and_record_command(create_multi_command(
            application, {create_params_command(application, change->before, change->after, 0)}, flags));
}

void MainFrame::OnQuality(wxCommandEvent&, std::size_t index)
{
    if (index >= render_qualities.size() || !application->renderer)
        return;
    std::optional<int> quality;
    if (index + 1 == render_qualities.size())
        quality = ask_quality(this, application->renderer->get_quality());
    else
        quality = int(render_qualities[index].value);
    record_renderer_choice(vorta::params::_quality_, application->renderer->get_quality(),
                           quality ? std::optional<boost::any>(*quality) : std::nullopt, 0x1223);
}

void MainFrame::OnResolution(wxCommandEvent&, const resolution_t* preset)
{
    if (!preset || !application->renderer)
        return;
    std::optional<size2_t> resolution;
    if (preset->width <= 0)
        resolution = ask_resolution(this, application->renderer->get_resolution());
    else
        resolution = size2_t{preset->width, preset->height};
    record_renderer_choice(vorta::params::_resolution_, application->renderer->get_resolution(),
                           resolution ? std::optional<boost::any>(*resolution) : std::nullopt, 0x12B3);
}

void MainFrame::OnTogglePause(wxCommandEvent&)
{
    const auto& renderer = application->renderer;
    if (!renderer)
        return;
    if (renderer->is_paused())
        renderer->resume();
    else
        renderer->pause();
    update_render_mode_menu();
}

void MainFrame::OnSaveImage(wxCommandEvent&)
{
    app_manager_t& app = *application;
    const auto folder = dialog_start_folder(app, dialog_purpose::rendered_image);
    if (const auto written = save_rendered_image(this, app.renderer, last_pass.buffer(), save_path_chooser,
                                                 wxString::FromUTF8(folder.string())))
        remember_dialog_folder(app.settings, dialog_purpose::rendered_image, boost::filesystem::path(written->utf8_string()));
}

} // namespace app
