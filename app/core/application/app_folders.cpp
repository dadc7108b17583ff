/*
 * Builds the folder registry. from_system gathers the executable, home, data and documents
 * folders. probe_installation matches the executable's surroundings against known layouts to find
 * resources and render-core libraries. init_app_folders fills paths from both, moves an older
 * documents folder, creates every absolute folder and fills the three folder sets. get reads the
 * registry afterwards, and thumbnail_path maps a library item to its thumbnail location.
 */
#include "app/core/application/app_folders.h"

#include "app/core/document/app_keys.h"
#include "app/core/text/resource_folders.h"

#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <boost/filesystem/operations.hpp>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace app {
namespace {

// Anything but "not found" or an unreadable status counts as there.
bool present(const fs::path& p)
{
    // Using the error-code form of status means no exception is thrown; a status that cannot be
    // read counts as absent, like a missing path.
    boost::system::error_code ec;
    const fs::file_type type = fs::status(p, ec).type();
    return type != fs::file_not_found && type != fs::status_error;
}

fs::path from_wx(const wxString& text)
{
    return fs::path(text.utf8_string());
}

fs::path absolute_or_empty(const fs::path& p)
{
    // An unset input stays empty instead of becoming the current folder, so checks such as
    // in.documents.empty() below still see it as unset.
    return p.empty() ? p : fs::absolute(p);
}

} // namespace

app_folder_inputs_t app_folder_inputs_t::from_system()
{
    const wxStandardPathsBase& paths = wxStandardPaths::Get();
    app_folder_inputs_t inputs;
    inputs.executable_folder = from_wx(paths.GetExecutablePath()).parent_path();
    inputs.home = from_wx(wxGetHomeDir());
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && fs::path(data_home).is_absolute())
        inputs.local_data = data_home;
    else
        inputs.local_data = inputs.home / ".local" / "share";
    inputs.documents = from_wx(paths.GetDocumentsDir());
    return inputs;
}

std::pair<fs::path, fs::path> probe_installation(const fs::path& exe)
{
    // For exe /x/build/bin/Release: up1 is /x/build/bin, up3 is /x and up4 is /.
    const fs::path up1 = exe.parent_path();
    const fs::path up3 = up1.parent_path().parent_path();
    const fs::path up4 = up3.parent_path();
    struct layout_t {
        fs::path marker;
        fs::path res;
        fs::path lib;
    };
    const std::array<layout_t, 5> layouts = {{
        {exe / "icons", exe, exe},                                          // installed
        {up1 / "Resources" / "icons", up1 / "Resources", up1 / "Frameworks"}, // bundle
        {up3 / "app" / "icons", up3 / "app", exe},                          // build below the sources
        {up4 / "app" / "icons", up4 / "app", exe},                          // the same one level deeper
        {up1 / "res" / "icons", up1 / "res", exe},                          // this tree's build folder
    }};
    // Layouts are tried in order and the first existing icons folder wins, so an installed copy
    // beside the executable is preferred over a source tree higher up.
    for (const layout_t& layout : layouts)
        if (present(layout.marker))
            return {layout.res, layout.lib};
    throw std::runtime_error("Cannot find application folder!");
}

void app_folders_t::init_app_folders()
{
    init_app_folders(app_folder_inputs_t::from_system());
}

void app_folders_t::init_app_folders(const app_folder_inputs_t& given)
{
    // Relative inputs mean the folder the program started in, not the resource folder
    // that becomes the working directory below.
    app_folder_inputs_t in;
    in.executable_folder = absolute_or_empty(given.executable_folder);
    in.home = absolute_or_empty(given.home);
    in.local_data = absolute_or_empty(given.local_data);
    in.documents = absolute_or_empty(given.documents);

    // Clearing first makes a repeated call start from nothing rather than mixing two
    // installations.
    paths.clear();
    base_folders.clear();
    library_roots.clear();
    asset_folders.clear();

    const auto [res, lib] = probe_installation(in.executable_folder);
    paths[path_key::res] = res;
    paths[path_key::lib] = lib;
    fs::current_path(res);
    set_resource_folders({wxString::FromUTF8(res.string())});

    const fs::path user_data = in.local_data / "Lumivex";
    paths[path_key::user_data] = user_data;
    paths[path_key::thumb] = user_data / "Thumbnails";

    const fs::path documents = in.home / "Lumivex";
    paths[path_key::documents] = documents;
    paths[path_key::tmp] = documents / "tmp";
    paths[path_key::projects] = documents / "Projects";
    paths[path_key::videos] = documents / "Videos";
    paths[path_key::std_lib] = documents / "StandardLibrary";
    paths[path_key::usr_lib] = documents / "UserLibrary";
    paths[path_key::render_out] = documents / "RenderOutput";
    paths[path_key::settings] = documents / "Settings";

    // These are names joined under a library root and file extensions; being relative, the
    // creation loop below skips them.
    paths[path_key::env] = "Environments";
    paths[path_key::bkg] = "Backgrounds";
    paths[path_key::mat] = "Materials";
    paths[path_key::ast] = "Assets";
    paths[path_key::mat_ext] = ".lxm";
    paths[path_key::ast_ext] = ".lxa";
    paths[path_key::thumb_ext] = ".jpg";

    // An earlier version kept its folder among the documents; it moves once, with the
    // libraries, settings and log in it, before anything new is created beside it.
    const fs::path old_documents = in.documents / "Lumivex";
    // The folder moves only when the old one exists and the new one does not. A later start, or a
    // user who already has both folders, leaves them untouched.
    if (!in.documents.empty() && present(old_documents) && !present(documents)) {
        boost::system::error_code ec;
        fs::rename(old_documents, documents, ec);
        if (ec)
            throw std::runtime_error("Cannot move the old documents directory");
    }

    // Folders are the absolute values; folder names and extensions are relative.
    for (const auto& [key, value] : paths) {
        // Relative names are skipped, and so is a bare root such as "/", which has no relative
        // part.
        if (!value.is_absolute() || !value.has_relative_path())
            continue;
        boost::system::error_code ec;
        // create_directories reports no error for folders that already exist, so repeated starts
        // pass.
        fs::create_directories(value, ec);
        if (ec)
            throw std::runtime_error("Cannot create directory: " + value.string());
    }

    base_folders = {res, documents};
    library_roots = {get(path_key::std_lib), get(path_key::usr_lib)};
    // Each library root gets its Assets subfolder, for example documents/StandardLibrary/Assets.
    asset_folders = {get(path_key::std_lib) / get(path_key::ast), get(path_key::usr_lib) / get(path_key::ast)};
}

const fs::path& app_folders_t::get(const plexo::ustring& key) const
{
    // A static empty path lets the returned reference stay valid for unknown keys.
    static const fs::path none;
    const auto it = paths.find(key);
    return it == paths.end() ? none : it->second;
}

fs::path thumbnail_path(const fs::path& thumb_folder, const fs::path& root, const fs::path& item)
{
    // For root /lib/Materials and item /lib/Materials/wood/oak.lxm, the path relative to /lib is
    // Materials/wood/oak.lxm. The result is then thumb_folder/Materials/wood/oak.lxm.
    const fs::path relative = item.lexically_normal().lexically_relative(root.lexically_normal().parent_path());
    // The relative path is empty when the two paths cannot be related, such as one absolute and
    // one relative. A leading ".." means the item lies outside, e.g. /other/x gives ../other/x.
    if (relative.empty() || *relative.begin() == "..")
        throw std::invalid_argument("Not inside the library: " + item.string());
    return thumb_folder / relative;
}

} // namespace app
