/*
 * Chooses where file dialogs open and records where they were last used. dialog_start_folder
 * prefers the folder stored in the settings under the purpose's key and falls back to the
 * program's own folder. remember_dialog_folder stores the parent folder of the file a dialog
 * returned.
 */
#include "app/core/application/dialog_folders.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"

#include <boost/filesystem/operations.hpp>

#include <string>

namespace app {

namespace fs = boost::filesystem;

namespace dialog_purpose {
const dialog_purpose_t project{&settings_key::last_project_folder, &path_key::projects};
// Models have no folder of their own; they usually sit with the projects made of them.
const dialog_purpose_t model{&settings_key::last_model_folder, &path_key::projects};
const dialog_purpose_t rendered_image{&settings_key::last_image_folder, &path_key::render_out};
} // namespace dialog_purpose

fs::path dialog_start_folder(const plexo::any_map& settings, const dialog_purpose_t& purpose, const fs::path& own_folder)
{
    std::string last;
    // A lookup that fails or gives an empty string skips straight to the fallback.
    if (try_get_param(settings, *purpose.last_folder_setting, last) && !last.empty()) {
        boost::system::error_code ec;
        // An error while checking, such as a removed drive, counts as not a folder.
        if (fs::is_directory(fs::path(last), ec))
            return fs::path(last);
    }
    return own_folder;
}

fs::path dialog_start_folder(const app_manager_t& app, const dialog_purpose_t& purpose)
{
    // The fallback is the folder the app registers under the purpose's folder key.
    return dialog_start_folder(app.settings, purpose, app.get_path(*purpose.folder_key));
}

void remember_dialog_folder(plexo::any_map& settings, const dialog_purpose_t& purpose, const fs::path& chosen_file)
{
    const fs::path folder = chosen_file.parent_path();
    // A bare file name has an empty parent, so the stored folder is left as it was.
    if (!folder.empty())
        settings[*purpose.last_folder_setting] = folder.string();
}

} // namespace app
