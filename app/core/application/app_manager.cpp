/*
 * Keeps the application's non-window state in step. For its lifetime it sends std::cout and
 * std::cerr into one log buffer. It reads and writes the settings and the recent-files list in the
 * settings folder, and it builds, opens, saves and replaces documents. A new or opened document is
 * assembled in a document_t and handed to take_document only after every step has succeeded, so an
 * exception leaves the open document untouched. set_document_params and set_selection keep the
 * renderer, the graph's current camera and the derived selection sets consistent with
 * document_settings and selection, and the current-sensor lookups read the camera path back from
 * document_settings.
 */
#include "app/core/application/app_manager.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"
#include "app/core/document/param_access.h"
#include "app/core/document/project_file.h"
#include "app/core/text/display_text.h"
#include "app/core/text/replace_file.h"
#include "app/core/log/flog_stream.h"
#include "app/core/log/log_streambuf.h"
#include "app/core/jobs/message_box.h"
#include "app/core/application/settings_files.h"

#include "os/stale_temp_files.h"

#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace app {

// log_buffer is declared, and so built, before the body runs, so the streams are never pointed at
// a buffer that does not exist yet.
app_manager_t::app_manager_t(App* owner)
    : app(owner),
      version(program_version),
      history(std::make_shared<recent_files_t>(9, wxID_FILE1)),
      log_buffer(std::make_unique<log_streambuf_t>())
{
    // rdbuf returns the buffer it replaces; both are kept so the destructor can put them back.
    // Both streams share the one log buffer.
    previous_cout_buffer = std::cout.rdbuf(log_buffer.get());
    previous_cerr_buffer = std::cerr.rdbuf(log_buffer.get());
}

app_manager_t::~app_manager_t()
{
    // This runs in the destructor body because members are destroyed only after it, so log_buffer
    // still exists while the streams are switched back.
    std::cout.rdbuf(previous_cout_buffer);
    std::cerr.rdbuf(previous_cerr_buffer);
}

fs::path app_manager_t::get_thumbnail_path(const fs::path& root, const fs::path& item) const
{
    return thumbnail_path(get_path(path_key::thumb), root, item);
}

bool app_manager_t::init_library_folders()
{
    // The extension table is computed first because the folder list is built from it.
    kind_extensions = make_kind_extensions(folders);
    // The table is cleared so that a repeated call does not keep old entries. A failure part-way
    // leaves only the folders before it in the table.
    library_folders.clear();
    for (auto& [kind, entry] : make_library_folder_list(folders, kind_extensions)) {
        boost::system::error_code ec;
        // The error-code overload does not throw, and a folder that already exists is not an
        // error.
        fs::create_directories(entry.folder, ec);
        if (ec) {
            message_box("Error!", "Cannot create directory: " + display_path(entry.folder));
            return false;
        }
        library_folders.emplace(kind, std::move(entry));
    }
    return true;
}

// Empty when the registry has no settings folder (its filling failed at start-up): the
// files are then neither read nor written, rather than looked for in the working directory.
fs::path app_manager_t::settings_file() const
{
    const fs::path& folder = get_path(path_key::settings);
    return folder.empty() ? folder : folder / "settings.bin";
}

fs::path app_manager_t::history_file() const
{
    const fs::path& folder = get_path(path_key::settings);
    return folder.empty() ? folder : folder / "history.bin";
}

void app_manager_t::load_history()
{
    const fs::path file = history_file();
    boost::system::error_code ec;
    // An error from exists counts as a missing file: the list keeps what the constructor gave it.
    if (file.empty() || !fs::exists(file, ec))
        return;
    flog << "Loading MRU list...";
    read_history_file(file, *history);
    flog << "done" << std::endl;
}

void app_manager_t::load_settings()
{
    const fs::path file = settings_file();
    boost::system::error_code ec;
    if (!file.empty() && fs::exists(file, ec)) {
        flog << "Loading settings file...";
        try {
            // The read values are laid key by key over the map, so keys already in settings that
            // the file lacks are kept.
            for (auto& [key, value] : read_settings_file(file))
                settings[key] = std::move(value);
            flog << "done" << std::endl;
        } catch (const std::exception&) {
            flog << "failed, restoring default" << std::endl;
            message_box("Can't load settings file, restoring default.", "Warning");
            // Clearing drops any values assigned before the read failed, so a partly read file
            // leaves nothing behind.
            settings.clear();
        }
    }
    // Every default key, not only those of an empty map: a file from another version may
    // lack one, and its readers (the learning-mode menu among them) expect it there.
    add_default_settings(settings, version);
}

void app_manager_t::on_exit()
{
    flog << "Exit" << std::endl;

    flog << "Saving history...";
    const fs::path history_path = history_file();
    // The && skips the write when the path is empty; the log then shows "failed to create "
    // followed by an empty path.
    if (!history_path.empty() && write_history_file(history_path, *history))
        flog << "done" << std::endl;
    else
        flog << "failed to create " << history_path.string() << std::endl;

    flog << "Saving settings...";
    const fs::path settings_path = settings_file();
    bool written = false;
    try {
        written = !settings_path.empty() && write_settings_file(settings_path, settings);
    } catch (const std::exception&) {
        // A value the framework cannot write: the file is left as it was.
        written = false;
    }
    if (written)
        flog << "done" << std::endl;
    else
        flog << "failed to create " << settings_path.string() << std::endl;
}

bool app_manager_t::get_learning_mode() const
{
    // find is used rather than at, so that a missing key raises plexo's key_not_found; a non-bool
    // value still throws bad_any_cast from the cast below.
    const auto it = settings.find(settings_key::learning_mode);
    if (it == settings.end())
        throw plexo::key_not_found(settings_key::learning_mode);
    return boost::any_cast<bool>(it->second);
}

// Everything a document consists of, built aside before it replaces the open one.
struct app_manager_t::document_t {
    plexo::iptr<scenix::i_scenix_t> scene_graph;
    plexo::iptr<scenix::i_asset_manager_t> asset_manager;
    // The render scene is made by the device from scene_graph, and the renderer from the render
    // scene.
    plexo::iptr<vorta::i_scene_t> render_scene;
    plexo::iptr<vorta::i_renderer_t> renderer;
    plexo::any_map settings;
};

namespace {

namespace dk = document_key;
namespace sp = scenix::params;

std::set<std::filesystem::path> to_std_paths(const std::set<fs::path>& folders)
{
    std::set<std::filesystem::path> out;
    // The conversion goes through native(), so the characters are passed on unconverted, and the
    // set is re-sorted by std::filesystem's ordering.
    for (const fs::path& f : folders)
        out.insert(std::filesystem::path(f.native()));
    return out;
}

// The camera of a new document and the transform that places it.
void add_default_camera(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    using scenix::math::vec2f;
    using scenix::math::vec3f;
    // The transform looks from (500, 500, 500) at the origin with +z up, matching the camera's own
    // up vector below.
    const auto transform = scenix::create_transform_path_node(
        graph, graph->get_root_path(), {{sp::_name_, std::string("Perspective Transform")}},
        {{sp::_xform_type_, sp::_lookat_},
         {sp::_eye_, vec3f(500.f, 500.f, 500.f)},
         {sp::_target_, vec3f(0.f, 0.f, 0.f)},
         {sp::_up_, vec3f(0.f, 0.f, 1.f)}},
        0, 1, 0);
    // make_new_document looks the camera up by the name "Perspective", so changing this name
    // breaks that lookup.
    const auto camera = scenix::create_camera_path_node(graph, transform->get_path(),
                                                        {{sp::_name_, std::string("Perspective")},
                                                         {sp::_type_, sp::_perspective_},
                                                         {sp::_fov_, 30.0f},
                                                         {sp::_lens_radius_, 0.0f},
                                                         {sp::_auto_focus_, true},
                                                         {sp::_center_, vec2f(0.f, 0.f)},
                                                         {sp::_scale_, 1.0f},
                                                         {sp::_shutter_speed_, 50.0f},
                                                         {sp::_eye_, vec3f(0.f, 0.f, 0.f)},
                                                         {sp::_direction_, vec3f(1.f, 0.f, 0.f)},
                                                         {sp::_up_, vec3f(0.f, 0.f, 1.f)},
                                                         {sp::_locked_, false}},
                                                        {});
    // The parent transform comes before its child camera in the list, and both are added in one
    // call.
    graph->add_path_nodes({transform, camera});
}

// The environment light of a new document and its transform.
void add_default_environment(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    const auto transform = scenix::create_transform_path_node(
        graph, graph->get_root_path(), {{sp::_name_, std::string("Environment Transform")}}, {}, 0, 0, 1);
    const auto light = scenix::create_light_path_node(
        graph, transform->get_path(), {{sp::_name_, std::string("Environment")}, {sp::_type_, sp::_hdri_}});
    graph->add_path_nodes({transform, light});
}

bool is_known_renderer_type(const plexo::ustring& type)
{
    namespace vp = vorta::params;
    // Pointers to the known names avoid copying each ustring. Any other string, including an empty
    // one, returns false.
    for (const plexo::ustring* known : {&vp::_gi_renderer_, &vp::_albedo_renderer_, &vp::_normal_renderer_,
                                        &vp::_studio_renderer_, &vp::_dl_renderer_, &vp::_depth_renderer_})
        if (type == *known)
            return true;
    return false;
}

// The renderer map of a document-parameter change, checked as the renderer would reject
// it, so that nothing of the change is applied before it fails.
const plexo::any_map& checked_renderer_params(const boost::any& value)
{
    // The reference cast throws boost::bad_any_cast when the value is not an any_map. A map
    // without a type passes unchecked, since it changes no renderer type.
    const auto& params = boost::any_cast<const plexo::any_map&>(value);
    if (const auto it = params.find(sp::_type_); it != params.end()) {
        if (!is_known_renderer_type(boost::any_cast<const plexo::ustring&>(it->second)))
            throw std::runtime_error("Unknown renderer type");
    }
    return params;
}

} // namespace

app_manager_t::document_t app_manager_t::make_new_document() const
{
    // The device is checked before anything is built, so a missing device costs nothing.
    if (!device)
        throw std::runtime_error("No render device");
    document_t doc;
    doc.scene_graph = scenix::create_scenix();
    doc.scene_graph->init();
    doc.scene_graph->set_base_folders(to_std_paths(folders.base_folders));
    doc.asset_manager = make_asset_manager();
    // The camera and environment go in before create_scene, so the render scene is made from a
    // graph that already holds them.
    add_default_camera(doc.scene_graph);
    add_default_environment(doc.scene_graph);
    doc.render_scene = device->create_scene(doc.scene_graph);
    doc.settings = make_default_document_settings();

    // The path of the camera found by name becomes both the settings' current sensor and the
    // graph's current camera, so the two agree from the start.
    const scenix::path_t camera = scenix::find_camera_by_name(doc.scene_graph, "Perspective").first->get_path();
    doc.settings[dk::current_sensor] = scenix::path_to_any_vector(camera);
    doc.scene_graph->set_current_camera_path(camera);

    // at throws std::out_of_range if the default settings lack the renderer map, before any
    // renderer is made.
    doc.renderer = device->create_renderer(boost::any_cast<const plexo::any_map&>(doc.settings.at(dk::renderer)), doc.render_scene);
    if (!doc.renderer)
        throw std::runtime_error("No renderer");
    doc.renderer->set_params(make_shutter_params(doc.settings));
    doc.renderer->unlock({}, false);
    return doc;
}

plexo::iptr<scenix::i_asset_manager_t> app_manager_t::make_asset_manager() const
{
    // Depends on object_factory, which init_scene_library fills; every document's asset manager
    // gets the same three folder sets.
    return scenix::create_asset_manager(object_factory, to_std_paths(folders.base_folders), to_std_paths(folders.library_roots),
                                        to_std_paths(folders.asset_folders));
}

void app_manager_t::take_document(document_t&& doc)
{
    // The old renderer goes first: it may still read the old graph.
    renderer = std::move(doc.renderer);
    render_scene = std::move(doc.render_scene);
    asset_manager = std::move(doc.asset_manager);
    scene_graph = std::move(doc.scene_graph);
    document_settings = std::move(doc.settings);
    // The selection sets hold path nodes of the old graph, so they cannot outlive it.
    selection.clear();
    selected_geometry_instances.clear();
    selected_assets.clear();
    // Undo after a new document would replay the old document's commands on it.
    if (command_manager)
        command_manager->clear();
}

void app_manager_t::new_scene()
{
    flog << "new_scene()" << std::endl;
    take_document(make_new_document());
}

void app_manager_t::save_scene(const fs::path& path)
{
    flog << "save_scene(" + path.string() + ")" << std::endl;
    // The old base folder is kept so a failed save can restore it.
    const std::filesystem::path previous_base = scene_graph ? scene_graph->get_base_folder() : std::filesystem::path();
    if (scene_graph)
        scene_graph->set_base_folder(std::filesystem::path(path.parent_path().native()));
    try {
        if (!replace_file(path, write_project(document_settings, scene_graph, asset_manager, version))) {
            // errno is copied at once, before the string building below can change it.
            const int error = errno;
            throw std::runtime_error("Can't write file: " + path.string() + ": " + std::strerror(error));
        }
    } catch (...) {
        // A failed save leaves the document as it was, its base folder included.
        if (scene_graph)
            scene_graph->set_base_folder(previous_base);
        // A bare throw rethrows the original exception with its type, whatever replace_file or
        // write_project raised.
        throw;
    }
}

void app_manager_t::open_scene(const fs::path& path)
{
    flog << "open_scene(" + path.string() + ")" << std::endl;
    // Temporary files of a save of this project that was killed mid-write.
    os::remove_stale_temps(path.string());
    // Opening the stream comes before the device check, so an unreadable file is reported first.
    const plexo::iptr<plexo::i_istream_t> stream = open_project(path);
    if (!device)
        throw std::runtime_error("No render device");
    const std::filesystem::path folder(path.parent_path().native());
    document_t doc;
    doc.asset_manager = make_asset_manager();
    // The job fills doc by reference. If it throws, doc is dropped and take_document is never
    // reached. The 100 matches report's scale: an unlock fraction of 0.5 is reported as 50.
    job_runner("Open Project", "Reading File", 100, [&](const progress_report_t& report) {
        plexo::any_map read;
        // The reader's own version, not the file's: the serializer's layout is ours.
        read_project(stream, object_factory, program_version, doc.asset_manager, read, doc.scene_graph);
        // The file's values are laid over the defaults, so keys the file lacks take their default
        // values.
        doc.settings = scenix::merge(make_default_document_settings(), read);
        doc.scene_graph->set_base_folders(to_std_paths(folders.base_folders));
        doc.scene_graph->set_base_folder(folder);
        doc.scene_graph->prepare_after_read();
        doc.scene_graph->set_current_camera_path(
            scenix::any_vector_to_path(get_param<std::vector<boost::any>>(doc.settings, dk::current_sensor)));
        doc.render_scene = device->create_scene(doc.scene_graph);
        doc.renderer = device->create_renderer(get_param<plexo::any_map>(doc.settings, dk::renderer), doc.render_scene);
        if (!doc.renderer)
            throw std::runtime_error("No renderer");
        // time starts at 0 for an absent key. It is then stored back as a float, which is the type
        // get_current_time casts to.
        float time = 0.0f;
        try_get_param(doc.settings, dk::current_time, time);
        doc.settings[dk::current_time] = time;
        doc.renderer->set_params(make_shutter_params(doc.settings));
        // The cast truncates, so a fraction of 0.999 is reported as 99.
        doc.renderer->unlock([&](float fraction, const std::string& text) { report(static_cast<std::int64_t>(fraction * 100), text); },
                             false);
        report(100, "Done");
    });
    // Only now, after the whole job has succeeded, does the old document go.
    take_document(std::move(doc));
}

int app_manager_t::notify_asset_manager()
{
    // Returns 0 when there is no document asset manager.
    return asset_manager ? asset_manager->notify() : 0;
}

void app_manager_t::set_document_params(const plexo::any_map& params)
{
    // Points into params, which outlives this call.
    const plexo::any_map* renderer_params = nullptr;
    std::optional<scenix::path_t> camera;
    bool shutter_changed = false;
    // This first pass only checks and collects. A value of the wrong type throws bad_any_cast
    // here, before anything has changed.
    for (const auto& [key, value] : params) {
        if (key == dk::renderer)
            renderer_params = &checked_renderer_params(value);
        else if (key == dk::current_sensor)
            camera = scenix::any_vector_to_path(boost::any_cast<const std::vector<boost::any>&>(value));
        else if (key == dk::current_time || key == dk::motion_blur || key == sp::_shutter_speed_)
            shutter_changed = true;
    }
    // The renderer is the one step that can still refuse: it goes before anything else
    // changes.
    if (renderer_params && renderer)
        renderer->set_params(*renderer_params);
    if (camera && scene_graph)
        scene_graph->set_current_camera_path(*camera);
    // Every entry is merged, the renderer and sensor entries included.
    document_settings = scenix::merge(document_settings, params);
    // This runs after the merge, so the shutter is built from the new values. With {current_time:
    // 2.0}, the merged settings hold 2.0 when make_shutter_params reads them.
    if (shutter_changed && renderer)
        renderer->set_params(make_shutter_params(document_settings));
}

void app_manager_t::set_selection(const scenix::path_node_set_t& chosen)
{
    scenix::path_node_set_t next = chosen; // `chosen` may be one of the sets emptied below
    selection = std::move(next);
    selected_geometry_instances.clear();
    selected_assets.clear();

    scenix::path_node_set_t assets;
    for (const scenix::path_node_ptr& n : selection) {
        // Null path nodes, and path nodes without a node, are skipped.
        const auto& node = n ? n->get_node() : plexo::iptr<scenix::i_node_t>();
        if (!node)
            continue;
        // The two queries are independent, so a node that is both an asset and a geometry instance
        // lands in both sets.
        if (plexo::iptr<plexo::i_unknown_t>::query(node, scenix::iid_asset))
            assets.insert(n);
        if (plexo::iptr<plexo::i_unknown_t>::query(node, scenix::iid_geometry_instance))
            selected_geometry_instances.insert(n);
    }
    if (assets.empty())
        return;

    scenix::path_node_set_t nested;
    if (scene_graph) {
        // Only paths strictly longer than the asset's own path count as nested. With assets at /a
        // and /a/b, subtree(/a) yields /a/b, so only /a is kept. Without a graph nothing is
        // nested, and every asset is selected.
        const auto index = scene_graph->get_path_nodes();
        for (const scenix::path_node_ptr& a : assets)
            for (const scenix::path_node_ptr& below : index->subtree(a->get_path()))
                if (below->get_path().size() > a->get_path().size())
                    nested.insert(below);
    }
    for (const scenix::path_node_ptr& a : assets)
        if (!nested.count(a))
            selected_assets.insert(a);
}

void app_manager_t::merge_settings(const plexo::any_map& values)
{
    // Keys in values replace those in settings; all other keys stay.
    settings = scenix::merge(settings, values);
}

scenix::path_t app_manager_t::get_current_sensor_path() const
{
    std::vector<boost::any> stored;
    // An absent key gives an empty path.
    if (!try_get_param(document_settings, dk::current_sensor, stored))
        return {};
    try {
        // A malformed vector throws bad_any_cast, which becomes an empty path; any other exception
        // propagates.
        return scenix::any_vector_to_path(stored);
    } catch (const boost::bad_any_cast&) {
        return {};
    }
}

scenix::path_node_ptr app_manager_t::get_current_sensor_node() const
{
    const scenix::path_t path = get_current_sensor_path();
    // Without a path or a graph there is nothing to look up.
    if (path.empty() || !scene_graph)
        return {};
    return scenix::find_child_path_node(scene_graph, path);
}

bool app_manager_t::is_current_sensor_imported() const
{
    const scenix::path_node_ptr node = get_current_sensor_node();
    // A sensor counts as imported when its node answers the asset-node interface.
    return node && plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), scenix::iid_asset_node);
}

bool app_manager_t::is_current_sensor_locked() const
{
    const scenix::path_node_ptr node = get_current_sensor_node();
    bool locked = false;
    // locked stays false when the node is missing or has no locked parameter.
    if (node)
        try_get_param(node->get_params(), sp::_locked_, locked);
    return locked;
}

} // namespace app
