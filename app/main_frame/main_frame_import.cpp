// Model import and asset packages from the main window's menus and shortcuts.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/dialog_folders.h"
#include "app/core/assets/asset_package.h"
#include "app/core/assets/model_import.h"
#include "app/core/assets/model_import_job.h"
#include "app/core/camera/duplicate_camera.h"
#include "app/core/commands/command_flags.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/commands/selection_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/jobs/message_box.h"
#include "app/core/render/renderer_lock.h"
#include "app/core/text/import_formats.h"
#include "app/main_frame/pause_guard.h"
#include "app/ui/file_chooser.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/progress_job_runner.h"

#include "render_api/i_renderer.h"
#include "scenix/camera_scenes.h"
#include "scenix/commands.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/richmsgdlg.h>
#include <wx/utils.h>

namespace app {

namespace {

namespace fs = boost::filesystem;
namespace sp = scenix::params;
namespace dk = document_key;

// The path the model dialog starts from: the present model's file, else the model named on
// the command line.
fs::path default_model_path(const app_manager_t& app)
{
    // The result is empty when the scene holds no model asset and the command line names no import
    // file. The caller then opens the dialog in the folder remembered for models.
    fs::path path;
    if (const auto model = find_model_asset(app.scene_graph))
        path = app.scene_graph->get_asset_path(model).native();
    if (path.empty()) {
        std::string named;
        if (try_get_param(app.command_line, command_line_key::import_file, named))
            path = fs::path(named);
    }
    return path;
}

// The render-mesh warning of a model whose meshes had to be made up during its import,
// until the user ticks "Don't show this message again".
void warn_about_render_meshes(MainFrame* frame, app_manager_t& app)
{
    // An absent setting counts as show. Ticking the box stores false, and leaving it unticked
    // stores true.
    bool show = true;
    try_get_param(app.settings, settings_key::rhino_render_meshes, show);
    if (!show)
        return;
    wxRichMessageDialog dialog(frame,
                               _("The file you are importing is missing some render meshes, so they had to be created on the fly.\n"
                                 "For best results, it is recommended to import files that include all the render meshes.\n"
                                 "Please see Rhino documentation on how to save render meshes with your files."),
                               _("Warning"), wxOK | wxCENTRE | wxICON_WARNING);
    dialog.ShowCheckBox(_("Don't show this message again"));
    dialog.ShowModal();
    app.merge_settings({{settings_key::rhino_render_meshes, !dialog.IsCheckBoxChecked()}});
}

// A model that brings a camera gives its view to "Perspective", which keeps its name: the
// first camera among the new nodes is copied (the copy never joins the scene) and its
// parameters and placement reach "Perspective" through node commands, so that the import's
// one undo step takes the view back too. Returns "Perspective" when it took the view over,
// nothing when the model has no camera or the scene has no "Perspective".
scenix::path_node_pair_t take_over_camera(const plexo::iptr<scenix::i_scenix_t>& graph,
                                          const std::vector<scenix::path_node_ptr>& new_nodes,
                                          std::vector<plexo::iptr<command::i_command_t>>& commands)
{
    // Only the first camera transform among the new nodes counts. If the scene has no Perspective
    // or the copy fails, the result is empty, even when later nodes are cameras.
    for (const auto& node : new_nodes) {
        if (!node->is_camera_transform())
            continue;
        const auto perspective = scenix::find_camera_by_name(graph, "Perspective");
        const auto copy = duplicate_camera(graph, node->get_path());
        if (!perspective.second || !copy.second)
            return {};
        // The copy's parameters with the name forced to Perspective, so the scene's camera keeps
        // its name and takes everything else.
        const auto params = graph->merge_params(copy.second->get_params(),
                                                graph->make_params({{sp::_name_, std::string("Perspective")}}));
        // One command sets the camera node's parameters and one sets its transform's placement.
        // Each holds Perspective's present values as the old side, so undo brings the view back.
        commands.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_node, perspective.second,
                                                              perspective.second->get_local_params(), params));
        commands.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_transform, perspective.first,
                                                              perspective.first->get_transform_params(),
                                                              copy.first->get_transform_params()));
        return perspective;
    }
    return {};
}

} // namespace

void MainFrame::take_back(const std::vector<plexo::iptr<command::i_command_t>>& applied)
{
    // Commands are undone newest first under the renderer lock, then unlocked without progress and
    // without resuming. The editor, outliner and mask are refreshed because the undos changed the
    // scene behind them.
    renderer_lock_t lock(application->renderer.get());
    for (auto it = applied.rbegin(); it != applied.rend(); ++it)
        (*it)->undo(command_manager, plexo::iptr<plexo::i_context_t>());
    lock.unlock_with([&] { unlock(false, false); });
    update_editor_controls();
    update_outliner_controls();
    mark_mask_dirty();
}

bool MainFrame::import_asset(bool reimport)
{
    const app_manager_t& app = *application;
    if (!app.scene_graph || !app.renderer)
        return false; // no document to import into
    const fs::path model = default_model_path(app);
    // The dialog opens in the present model's folder with its file name filled in, or else in the
    // folder remembered for models.
    const fs::path folder = model.empty() ? dialog_start_folder(app, dialog_purpose::model) : model.parent_path();
    const auto chosen = choose_file({this, _("Import model"), wxString::FromUTF8(folder.string()),
                                     wxString::FromUTF8(model.filename().string()), case_blind_filter(model_import_filter), wxFD_OPEN});
    if (!chosen)
        return false;
    const fs::path file(chosen->utf8_string());
    // The folder is remembered before the import runs, so it is kept even when the import fails.
    remember_dialog_folder(application->settings, dialog_purpose::model, file);
    return import_model_file(file, reimport);
}

bool MainFrame::import_model_file(const fs::path& file, bool reimport)
{
    app_manager_t& app = *application;
    if (!app.scene_graph || !app.renderer)
        return false; // no document to import into
    const auto graph = app.scene_graph;
    const auto previous = find_model_asset(graph);
    const std::string extension = model_extension(file);

    // The renderer is held paused by pause_guard for the rest of this function, with
    // update_render_mode_menu as its callback.
    pause_guard paused(app.renderer.get(), [this] { update_render_mode_menu(); });
    ProgressDialog dialog(_("Import Model"), _("Reading File"), 100, this, 7);
    dialog.CentreOnParent(wxBOTH);
    dialog_job_progress_t progress(dialog);
    std::uint64_t made_meshes = 0;
    plexo::iptr<scenix::i_asset_t> model;
    std::string reason;
    dialog.run([&] { run_model_import_job(extension, file, graph, {&progress, 1.0f, 0.0f}, made_meshes, model, progress, &reason); });
    // A cancelled or failed import returns before any command runs, so the scene is untouched.
    if (dialog.is_cancelled())
        return false;
    if (!model) {
        message_box(import_failure_message(file, reason), _("Import Failed"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    // This warning applies only to .3dm files for which meshes had to be made; other formats never
    // show it.
    if (made_meshes > 0 && extension == ".3dm")
        warn_about_render_meshes(this, app);

    // On reimport, carry_over_model_state gets the old model's nodes and the new ones before any
    // node is swapped in the scene.
    const auto new_nodes = make_import_path_nodes(graph, model, file);
    const auto old_nodes = previous ? model_asset_path_nodes(graph, previous) : std::vector<scenix::path_node_ptr>{};
    if (reimport)
        carry_over_model_state(graph, old_nodes, new_nodes);
    // On reimport, the current camera is remembered by name so that the new model's camera with
    // that name can become current.
    std::string camera_name;
    if (reimport)
        if (const auto camera = app.get_current_sensor_node())
            try_get_param(camera->get_params(), sp::_name_, camera_name);

    // These three commands begin the single undo step: clear the selection, remove the old model's
    // nodes (none on a first import), and add the new ones. Camera, view and sky commands are
    // appended as they run.
    std::vector<plexo::iptr<command::i_command_t>> recorded{
        create_selection_command(&app, app.selection, {}, 0),
        scenix::create_node_command(graph, scenix::node_command_remove, {old_nodes.begin(), old_nodes.end()}),
        scenix::create_node_command(graph, scenix::node_command_add, {new_nodes.begin(), new_nodes.end()}),
    };

    wxBusyCursor busy(wxHOURGLASS_CURSOR);
    // Every command executed below, recorded as one step at the end; taken back again when
    // anything on the way fails, so that a failed import leaves the scene as it was.
    std::vector<plexo::iptr<command::i_command_t>> applied;
    // Executes a command now and remembers it for take_back; recording waits until the end.
    const auto run = [&](const plexo::iptr<command::i_command_t>& command) {
        execute_command(command);
        applied.push_back(command);
    };
    // These flags are given only to the recorded multi-command at the end. The commands executed
    // here use their own smaller sets.
    int flags = flag_restart_render | flag_busy_cursor | flag_unlock_progress | flag_mask_dirty | flag_resume_render |
                flag_update_editor | flag_update_outliner | flag_update_selection_manager;
    try {
        renderer_lock_t lock(app.renderer.get());
        run(create_multi_command(&app, recorded, 0));

        std::vector<plexo::iptr<command::i_command_t>> camera_commands;
        // A reimport looks up the remembered camera name, and a new import tries to take over a
        // model camera. If neither finds a camera, Perspective is used and fitted, and the fit
        // flag goes to both the view command and the recorded step.
        scenix::path_node_pair_t camera =
            reimport ? scenix::find_camera_by_name(graph, camera_name) : take_over_camera(graph, new_nodes, camera_commands);
        const bool fit = !camera.second;
        if (fit)
            camera = scenix::find_camera_by_name(graph, "Perspective");
        if (!camera_commands.empty()) {
            // The view first: the document's time below is read from the camera it gave.
            run(create_multi_command(&app, camera_commands, 0));
            recorded.insert(recorded.end(), camera_commands.begin(), camera_commands.end());
        }
        if (fit)
            flags |= flag_fit_camera;
        if (camera.second) {
            // before holds only the keys the document already had, so undo restores exactly those.
            // after makes the chosen camera current at its scene's time.
            plexo::any_map before, after;
            for (const auto& key : {dk::current_sensor, dk::current_time})
                if (const auto it = app.document_settings.find(key); it != app.document_settings.end())
                    before[key] = it->second;
            after[dk::current_sensor] = scenix::path_to_any_vector(camera.first->get_path());
            after[dk::current_time] = scenix::camera_scene_time(camera.second, scenix::camera_current_scene(camera.second));
            const auto document_params = create_params_command(&app, before, after, 0);
            const int view_flags = flag_update_selection_manager | flag_update_outliner | flag_update_editor |
                                   flag_mask_dirty | (fit ? flag_fit_camera : 0);
            run(create_multi_command(&app, {document_params}, view_flags));
            recorded.push_back(document_params);
        }
        // Unlocked with progress but without resuming.
        lock.unlock_with([&] { unlock(true, false); });

        // A new import also gets the default environment, placed at the current sensor's position
        // or at the origin when there is no sensor. An empty list adds nothing.
        if (!reimport) {
            const auto sensor = scenix::find_path_node(graph, app.get_current_sensor_path());
            const auto& at = sensor ? sensor->get_world_matrix().c[3] : scenix::math::vec4f(0, 0, 0, 1);
            const auto sky = default_environment_commands(graph, app.render_scene, *app.renderer,
                                                          {at[0], at[1], at[2]}, "images/default_env.hdr");
            if (!sky.empty()) {
                renderer_lock_t sky_lock(app.renderer.get());
                run(create_multi_command(&app, sky, flag_update_editor | flag_update_outliner));
                sky_lock.unlock_with([&] { unlock(false, false); });
                recorded.insert(recorded.end(), sky.begin(), sky.end());
            }
        }
    } catch (...) {
        // On any throw, every executed command is undone, newest first, and the exception is
        // passed on, so nothing is recorded.
        take_back(applied);
        throw;
    }
    if (app.renderer->is_paused())
        app.renderer->resume();
    update_render_mode_menu();
    // The recorded list holds the same commands that were executed above. Recording them as one
    // multi-command makes the whole import a single undo step.
    record_command(create_multi_command(&app, recorded, flags));
    return true;
}

void MainFrame::OnImportAsset(wxCommandEvent&) { import_asset(false); }
void MainFrame::OnReimportAsset(wxCommandEvent&) { import_asset(true); }

void MainFrame::OnMakeAssetPackage(wxCommandEvent&)
{
    const auto chosen = choose_file({this, _("Select package file"), wxString(), wxString(), case_blind_filter(asset_package_filter),
                                     wxFD_OPEN});
    if (!chosen)
        return;
    // The renderer rests while the package's previews render; a renderer the user had
    // paused stays paused.
    pause_guard paused(application->renderer.get(), [this] { update_render_mode_menu(); });
    make_asset_package(*application, boost::filesystem::path(chosen->utf8_string()), make_cancellable_dialog_runner(this));
}

} // namespace app
