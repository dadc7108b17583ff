/*
 * Builds an asset package from an XML description. make_asset_package reads and checks the
 * description on the calling thread: the package node, the asset list, the package name and every
 * source. It then clears any old package folder and zip, creates the folder and hands package_job
 * to the cancellable runner. package_job sizes the progress slices, reads the package-wide
 * overrides once and calls package_asset for each asset element in order. The files set, the
 * copies bimap and the packaged counter are shared across those calls. Each asset is imported into
 * its own private graph, wrapped under a named node and saved into the package folder.
 */
#include "app/core/assets/asset_package.h"

#include "app/core/application/app_manager.h"
#include "app/core/assets/override_list.h"
#include "app/core/jobs/job_message_box.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"

#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/params.h"

#include <wx/intl.h>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <pugixml.hpp>

#include <exception>
#include <vector>

namespace app {

namespace fs = boost::filesystem;

namespace {

constexpr long message_style = wxOK | wxCENTRE;

// What a run needs of the description, read once on the GUI thread.
struct package_plan_t {
    pugi::xml_document document;
    // A pugi node is a handle into `document`, so the plan must keep the document alive for as
    // long as `asset_list` is used.
    pugi::xml_node asset_list;
    std::string version;
    fs::path description;
    fs::path folder; // the package folder
    fs::path zip;
};

// Errors are swallowed so that a folder or zip that does not exist is not a failure. It runs
// before the folder is created and again after a cancel.
void remove_package_output(const package_plan_t& plan)
{
    boost::system::error_code ec;
    fs::remove_all(plan.folder, ec);
    fs::remove_all(plan.zip, ec);
}

void write_version_file(const package_plan_t& plan)
{
    fs::ofstream out(plan.folder / "version");
    out << plan.version << '\n';
}

struct overrides_t {
    std::vector<plexo::any_map> maps;
    optional_vec3f environment_scale, eye, target, up;

    void read(const pugi::xml_node& element) { read_override_list(element, maps, environment_scale, eye, target, up); }
};

// A private graph set up as every document's graph is.
plexo::iptr<scenix::i_scenix_t> make_private_graph(const app_manager_t& app)
{
    // Each asset gets a fresh graph, initialised and given the application's resource folders. The
    // set drops duplicate folders.
    auto graph = scenix::create_scenix();
    graph->init();
    std::set<std::filesystem::path> folders;
    for (const auto& folder : app.resource_paths())
        folders.insert(folder.native());
    graph->set_base_folders(folders);
    return graph;
}

// One asset of the package: imported into a private graph, wrapped as a named asset and
// saved. False when the job is to end (a missing source, a cancel).
bool package_asset(app_manager_t& app, const package_plan_t& plan, const pugi::xml_node& element, const overrides_t& package_wide,
                   float slice, std::uint64_t& packaged, std::set<fs::path>& files, boost::bimap<fs::path, fs::path>& copies,
                   job_progress_t& dialog)
{
    // A missing attribute reads as an empty string here, not as an error.
    const std::string src = element.attribute("src").value();
    const std::string name = element.attribute("name").value();
    const std::string id_text = element.attribute("id").value();
    // The version file is rewritten before every asset, into the folder make_asset_package
    // created.
    write_version_file(plan);
    // The element's own overrides are read over a copy of the package-wide ones, so one asset's
    // overrides never reach the next asset.
    overrides_t overrides = package_wide;
    overrides.read(element);

    const fs::path source = plan.description.parent_path() / src;
    boost::system::error_code ec;
    // A status error and a file that does not exist both end the whole job, not just this asset.
    const auto status = fs::status(source, ec);
    if (ec || status.type() == fs::file_not_found) {
        job_message_box(display_text(dialog.texts().cannot_find_asset + source.string()), wxString::FromUTF8(dialog.texts().error),
                        message_style);
        dialog.update(100, dialog.texts().cancelled);
        return false;
    }

    const auto graph = make_private_graph(app);
    std::uint64_t count = 0;
    // Each asset owns two slices of the bar, and the import fills the first. With 3 assets, slice
    // = 1/6 and the second saved asset (packaged = 1) starts at 2/6. A skipped asset does not
    // advance `packaged`.
    const import_update_cb_t import_progress{&dialog, slice, float(2 * packaged) * slice};
    const auto asset = scenix::import_asset(graph, source.native(), import_progress, count, overrides.maps);
    // Tested before the skip: an import that the cancel stopped yields nothing as well, and
    // the run must not go on to end as "Done".
    if (dialog.is_cancelled()) {
        dialog.update(100, dialog.texts().cancelled);
        return false;
    }
    if (!asset)
        return true; // an unreadable model is skipped

    // Makes a unique child path named "a1" under the private graph's root, to hold the asset.
    const auto path = graph->make_unique_child_path(graph->get_root_path(), "a1");
    const auto node = plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node);
    // The wrapper node carries the display name. make_path_nodes then adds the asset's content
    // below it into the same set, and everything enters the graph in one call.
    const auto asset_node = graph->make_path_node(path, node, graph->make_params({{scenix::params::_name_, name}}), nullptr, nullptr);
    scenix::path_node_set_t content{asset_node};
    scenix::make_path_nodes(graph, path, asset, content);
    graph->add_path_nodes(content);

    // A malformed id throws. The catch in make_asset_package's job shows the message and ends the
    // run.
    const auto id = plexo::parse_guid(id_text);
    const package_save_cb_t save_progress{&dialog, packaged, slice, source.filename().string()};
    // `files` and `copies` are passed by reference into every asset's save, so what one save
    // records there is seen by the saves that follow.
    app.save_asset(plan.folder, graph, asset_node, name, id, overrides.environment_scale, overrides.eye, overrides.target, overrides.up,
                   false, save_progress, files, copies);
    ++packaged;
    return true;
}

void package_job(app_manager_t& app, const package_plan_t& plan, job_progress_t& dialog)
{
    std::size_t assets = 0;
    for ([[maybe_unused]] const auto element : plan.asset_list.children("asset"))
        ++assets;
    // Two slices per asset. For example, 4 assets give 0.125. With no assets, 1.0 avoids a
    // division by zero.
    const float slice = assets ? 1.0f / float(2 * assets) : 1.0f;

    overrides_t package_wide;
    // Overrides read from the document itself, which applies them to every asset.
    package_wide.read(plan.document);
    std::set<fs::path> files;
    boost::bimap<fs::path, fs::path> copies;
    std::uint64_t packaged = 0;
    for (const auto element : plan.asset_list.children("asset"))
        if (!package_asset(app, plan, element, package_wide, slice, packaged, files, copies, dialog))
            return;
    dialog.update(100, dialog.texts().done);
}

// Every source of the list stays inside the description's folder.
bool sources_are_contained(const pugi::xml_node& asset_list)
{
    // Every source is checked before anything on disk changes, so a single bad entry refuses the
    // whole package.
    for (const auto element : asset_list.children("asset"))
        if (!is_contained_source(element.attribute("src").value())) {
            message_box(_("The asset source must lie inside the package description's folder: ") +
                            display_text(element.attribute("src").value()),
                        _("Message"), message_style);
            return false;
        }
    return true;
}

} // namespace

bool is_plain_package_name(const std::string& name)
{
    // "MyPack" passes, while "", ".", "..", "a/b" and any name with an embedded NUL are refused.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool is_contained_source(const std::string& src)
{
    const fs::path path(src);
    // An absolute source, or one with a drive or root, is refused.
    if (path.has_root_path())
        return false;
    // Normalising first collapses inner steps. "models/../chair.fbx" becomes "chair.fbx" and
    // passes, while "../chair.fbx" and "a/../../x" keep a ".." and fail.
    for (const auto& part : path.lexically_normal())
        if (part == "..")
            return false;
    return true;
}

void make_asset_package(app_manager_t& app, const fs::path& description, const cancellable_job_runner_t& run)
{
    package_plan_t plan;
    plan.description = description;
    {
        // The block closes the stream before the checks. Whether the XML loaded is judged only by
        // the child lookups below.
        fs::ifstream in(description, std::ios::binary);
        plan.document.load(in);
    }
    const auto package = plan.document.child("package");
    if (!package) {
        message_box("Cannot find package node in xml file", "Message", message_style);
        return;
    }
    const std::string name = package.attribute("name").value();
    plan.version = package.attribute("version").value();
    plan.asset_list = plan.document.child("asset_list");
    if (!plan.asset_list) {
        message_box("Cannot find asset list in xml file", "Message", message_style);
        return;
    }
    if (!is_plain_package_name(name)) {
        message_box(_("The package name must be the name of one folder: ") + display_text(name), _("Message"), message_style);
        return;
    }
    if (!sources_are_contained(plan.asset_list))
        return;

    // The folder and the zip both sit beside the description, named after the package.
    plan.folder = description.parent_path() / name;
    plan.zip = description.parent_path() / (name + ".zip");
    // Anything left from an earlier run is removed before the folder is made again.
    remove_package_output(plan);
    boost::system::error_code ec;
    fs::create_directories(plan.folder, ec);
    if (ec) {
        message_box(_("Cannot create directory: ") + display_path(plan.folder), _("Error"), message_style);
        return;
    }

    // Exceptions thrown inside the job are caught here, so the dialog still receives a final
    // update.
    const bool cancelled = run(_("Making Package").utf8_string(), _("Initializing").utf8_string(), [&](job_progress_t& dialog) {
        try {
            package_job(app, plan, dialog);
        } catch (const std::exception& e) {
            // A malformed override or id, or a failed save: the run ends in order.
            job_message_box(display_text(dialog.texts().package_not_made + e.what()), wxString::FromUTF8(dialog.texts().error),
                            message_style);
            dialog.update(100, dialog.texts().cancelled);
        }
    });
    // Only a run the runner reports as cancelled removes the output. After a normal end the folder
    // stays.
    if (cancelled)
        remove_package_output(plan);
}

} // namespace app
