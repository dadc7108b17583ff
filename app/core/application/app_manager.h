#pragma once

// The application controller: owns everything of the program that is not a window.

#include "app/core/application/app_folders.h"
#include "app/core/application/library_folders.h"
#include "app/core/application/recent_files.h"
#include "app/core/jobs/job_runner.h"

#include "render_api/i_device.h"
#include "render_api/i_renderer.h"
#include "render_api/i_scene.h"

#include "scenix/asset_manager.h"
#include "scenix/path.h"
#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include "undo/interfaces.h"

#include "plexo/any_map.h"
#include "plexo/object_factory.h"
#include "plexo/ustring.h"

#include <boost/bimap.hpp>
#include <boost/filesystem/path.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <streambuf>
#include <string>

class wxActivateEvent;
class wxCmdLineParser;
class wxEvent;
class wxLogWindow;
class wxWindow;
class http_client_t;

namespace app {

class App;
class MainFrame;
class Library;
class Editor;
class SelectionManager;
class Outliner;
class log_streambuf_t;
class release_manager_t;
class update_manager_t;

class app_manager_t {
public:
    // The program version 4.13.0.
    static constexpr int program_version = 0x00040D00;

    // Installs the log line buffer on std::cout and std::cerr: from here on every line the
    // program prints goes to it (dropped until forwarding is switched on).
    explicit app_manager_t(App* app);
    // Gives std::cout and std::cerr their own buffers back before any member goes, so that
    // prints from the members' destructors never reach a deleted buffer.
    virtual ~app_manager_t();
    app_manager_t(const app_manager_t&) = delete;
    app_manager_t& operator=(const app_manager_t&) = delete;

    // The folder, folder name or extension registered under `key`.
    const boost::filesystem::path& get_path(const plexo::ustring& key) const { return folders.get(key); }
    // The resource folders handed to the scene graph with every document.
    const std::set<boost::filesystem::path>& resource_paths() const { return folders.base_folders; }
    // See app::thumbnail_path; `root` is the item's library folder.
    boost::filesystem::path get_thumbnail_path(const boost::filesystem::path& root,
                                               const boost::filesystem::path& item) const;

    // Before the toolkit starts: the GUI thread's floating-point mode (denormal results
    // flushed to zero, denormal inputs read as zero) and the object factory through which
    // every scene graph and asset manager is made.
    void init_scene_library();
    // Turns the dumps of earlier crashes into reports, then installs the crash handler with
    // its dumps in "tmp"/"crashpad"; false when that folder cannot be made.
    bool init_crash_reporter();

    // The start-up after the command line was parsed; false ends the program. Defined with
    // the windows (app/application), as it makes them.
    bool on_init();
    // The command line: one optional parameter (a project) and the option -i (a model to
    // import); both stored as absolute UTF-8 paths, since start-up changes the working
    // directory before they are used.
    void on_init_cmd_line(wxCmdLineParser& parser);
    bool on_cmd_line_parsed(wxCmdLineParser& parser);
    // Brings the library, the editor and then the main window to the front when the
    // program becomes active.
    void on_activate_app(wxActivateEvent& event);
    // The program-wide event filter: remembers left-button presses, lets mouse motion move
    // the focus-pick hint, and turns the keys of the shortcut table into their actions and
    // commands (-1 go on, 1 processed).
    int filter_key_event(wxEvent& event);
    // After the toolkit's loop: renderer, render scene, device, graph, selections, asset
    // manager, then the model-import manager, in this order.
    void shutdown();
    // Forgets the main window, library and editor (the main window is closing).
    void detach_windows();
    // The document's "current time"; 0 when absent or not a float.
    float get_current_time() const;

    // Fills kind_extensions and library_folders from the registry and creates the eight
    // library folders; a folder that cannot be made is reported ("Error!" / "Cannot create
    // directory: " and the folder) and ends with false.
    bool init_library_folders();

    // Start-up: the recent-files list, then the settings (defaults for every key they lack;
    // a damaged file is reported and replaced by the defaults).
    void load_history();
    void load_settings();
    // Exit: writes the recent-files list and the settings.
    void on_exit();

    // Downloads > Update Standard Library: offers every package of the standard library's
    // list that is missing or older, and installs the chosen ones. Defined with the windows
    // (app/application), as it shows them.
    void update_standard_library();
    // The start-up's standard-library check, after the release check has answered: asks
    // first when the installed library has become empty; `done` (may be empty) runs when
    // the check has completed.
    void check_standard_library(std::function<void()> done);

    // The "learning mode" setting; throws plexo::key_not_found when it is absent and
    // boost::bad_any_cast when it is not a bool.
    bool get_learning_mode() const;

    // The document. new_scene and opening a project build the new document aside and
    // take it over only when it is complete: a failure leaves every document member as
    // it was and reaches the caller as an exception. Taking one over empties both undo
    // stacks (their commands belong to the old graph). The caller has locked the old
    // renderer; the new one has preprocessed its scene and is paused.
    void new_scene();
    // Applies and merges document parameters: "renderer" goes to the renderer,
    // "current sensor" becomes the graph's camera path, and a change of time, motion
    // blur or shutter speed sets the renderer's shutter interval. Every entry is checked
    // first (a "renderer" map with a known renderer type, a "current sensor" path), so
    // a rejected call changes nothing.
    void set_document_params(const plexo::any_map& params);
    // The selection, and from it the selected geometry instances and the selected
    // assets that lie inside no other selected asset.
    void set_selection(const scenix::path_node_set_t& selection);
    // settings := settings with `values` laid over them.
    void merge_settings(const plexo::any_map& values);

    // Writes the document as a project file. The file is written beside and renamed into
    // place: on any failure it throws and the old file stays as it was. The graph's base
    // folder becomes the file's folder (resource paths are kept relative to it).
    void save_scene(const boost::filesystem::path& path);
    // Replaces the document by the project in `path`, read behind a progress dialog
    // (job_runner). Throws std::runtime_error "Can't open file!", core::unrecognized_format,
    // or what reading failed with; the open document then stays in place.
    void open_scene(const boost::filesystem::path& path);
    // After every command: lets the asset manager drop the assets nothing uses any more.
    int notify_asset_manager();

    // Saves the asset at `node` of `graph` into `folder` through the document's asset manager
    // (see scenix::i_asset_manager_t::save for `overwrite`, `files` and `copies`), with a
    // thumbnail rendered by the render device: environment colour, eye, target and up shape
    // its preview, `progress` (called from this thread and the preview's render thread)
    // follows the render and cancels it, which leaves the asset without a thumbnail.
    void save_asset(const boost::filesystem::path& folder, const plexo::iptr<scenix::i_scenix_t>& graph,
                    const std::shared_ptr<scenix::path_node_t>& node, const std::string& name, const plexo::guid_t& id,
                    const std::optional<scenix::math::vec3f>& environment_colour, const std::optional<scenix::math::vec3f>& eye,
                    const std::optional<scenix::math::vec3f>& target, const std::optional<scenix::math::vec3f>& up, bool overwrite,
                    std::function<bool(float)> progress, std::set<boost::filesystem::path>& files,
                    boost::bimap<boost::filesystem::path, boost::filesystem::path>& copies);

    // The current camera's transform path ("current sensor"); empty when it is absent
    // or malformed. The lookups below answer an empty node or false then.
    scenix::path_t get_current_sensor_path() const;
    scenix::path_node_ptr get_current_sensor_node() const;
    bool is_current_sensor_imported() const;
    bool is_current_sensor_locked() const;

    App* app;

    // Windows belong to the toolkit; these only point at them.
    MainFrame* main_frame = nullptr;
    Library* library = nullptr;
    Editor* editor = nullptr;
    SelectionManager* selection_manager = nullptr;
    Outliner* outliner = nullptr;
    wxLogWindow* log_window = nullptr;

    int version;
    std::shared_ptr<recent_files_t> history;
    plexo::any_map settings;

    std::unique_ptr<log_streambuf_t> log_buffer;
    std::streambuf* previous_cout_buffer = nullptr;
    std::streambuf* previous_cerr_buffer = nullptr;

    app_folders_t folders;
    library_folder_table_t library_folders;
    kind_extension_table_t kind_extensions;

    // Library thumbnails and material previews.
    int preview_width = 512;
    int preview_height = 512;
    int preview_passes = 12;
    int thumbnail_quality = 90;

    boost::filesystem::path log_path;
    int fsaa_samples = 0;
    plexo::any_map document_settings;
    plexo::any_map command_line;

    plexo::iptr<plexo::i_object_factory_t> object_factory;
    plexo::iptr<vorta::i_device_t> device;
    plexo::iptr<scenix::i_scenix_t> scene_graph;
    plexo::iptr<scenix::i_asset_manager_t> asset_manager;
    plexo::iptr<vorta::i_scene_t> render_scene;
    plexo::iptr<vorta::i_renderer_t> renderer;

    std::shared_ptr<http_client_t> http_client;
    std::shared_ptr<release_manager_t> release_manager;
    std::shared_ptr<update_manager_t> update_manager;

    std::set<scenix::path_node_ptr> selection;
    std::set<scenix::path_node_ptr> selected_assets;
    std::set<scenix::path_node_ptr> selected_geometry_instances;

    // How long jobs (opening a project) run: the user interface sets a progress-dialog
    // runner; the default runs them on the calling thread.
    job_runner_t job_runner = run_job_here;

    // The undo and redo manager of the main window, emptied whenever the document is
    // replaced. Null until the main window is made.
    plexo::iptr<command::i_command_manager_t> command_manager;

    wxWindow* last_left_down_window = nullptr;

private:
    struct document_t;
    document_t make_new_document() const;
    plexo::iptr<scenix::i_asset_manager_t> make_asset_manager() const;
    void take_document(document_t&& document);

    boost::filesystem::path settings_file() const;
    boost::filesystem::path history_file() const;
};

} // namespace app
