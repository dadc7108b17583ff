// Tools > Render Animation: the animation dialog on the document's own renderer.

#include "app/main_frame/main_frame.h"

#include "app/animation/render_animation_dialog.h"
#include "app/core/animation/animation_cameras.h"
#include "app/core/application/app_manager.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/render/renderer_lock.h"
#include "app/core/render/tone_mapping.h"

#include "render_api/i_renderer.h"
#include "render_api/params.h"

#include <wx/intl.h>

#include <limits>
#include <thread>

namespace app {

namespace {

// The renderer at a standstill with its render thread outside it: passes under way end,
// and nothing runs until something resumes it. A stopped renderer (the main window closed
// under the dialog) is at a standstill for good and never reports paused.
void pause_renderer(vorta::i_renderer_t& renderer)
{
    {
        renderer_lock_t lock(&renderer);
        renderer.pause();
        lock.unlock(false);
    }
    while (!renderer.is_paused() && !renderer.is_stopped())
        std::this_thread::yield();
}

} // namespace

animation_dialog_hooks_t MainFrame::animation_hooks()
{
    app_manager_t* app = application;
    const plexo::iptr<vorta::i_renderer_t> renderer = app->renderer;
    animation_dialog_hooks_t hooks;
    hooks.execute = [this, app](const plexo::any_map& old_settings, const plexo::any_map& new_settings, int flags) {
        execute_command(create_multi_command(app, {create_params_command(app, old_settings, new_settings, 0)}, flags));
    };
    hooks.set_document_params = [app](const plexo::any_map& params) { app->set_document_params(params); };
    hooks.pause_renderer = [renderer] { pause_renderer(*renderer); };
    hooks.add_pass_observer = [renderer](vorta::pass_observer_t observer) { return renderer->add_pass_observer(std::move(observer)); };
    hooks.remove_pass_observer = [renderer](int id) { renderer->remove_pass_observer(id); };
    hooks.compute_images = [renderer](vorta::render_buffer_t& buffer, animation_images_t& images) {
        compute_images(buffer, renderer->get_task_group_context(), images.linear, images.display);
    };
    hooks.write_frame = animation_frame_writer;
    hooks.renderer_in_force = [renderer] {
        // The renderer does not report its clamping; unset, it is the render core's "none".
        return plexo::any_map{{vorta::params::_resolution_, renderer->get_resolution()},
                              {vorta::params::_quality_, renderer->get_quality()},
                              {vorta::params::_clamping_, std::numeric_limits<float>::max()}};
    };
    hooks.videos_folder = wxString::FromUTF8(app->get_path(path_key::videos).string());
    return hooks;
}

void MainFrame::OnRenderAnimation(wxCommandEvent&)
{
    app_manager_t& app = *application;
    if (!app.scene_graph || !app.renderer)
        return; // no document
    if (!confirm_render_restart(0))
        return;
    if (!is_idle())
        return; // a drag or a pick is under way
    const auto& graph = app.scene_graph;
    const auto current = app.get_current_sensor_node();
    RenderAnimationDialog dialog(this, app.document_settings, collect_animation_cameras(*graph->get_path_nodes(), graph->get_root_path()),
                                 current ? current->get_path() : scenix::path_t{}, animation_hooks());
    dialog.CentreOnParent(wxBOTH);
    // Reaching a frame's quality target must not pause the renderer between frames.
    interaction = rendering_animation_ui_status_t::create();
    dialog.ShowModal();
    end_interaction();
}

} // namespace app
