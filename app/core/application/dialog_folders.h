#pragma once

// Where the program's file dialogs start. Each kind of file has a purpose: the dialog opens
// in the folder the user last took such a file from (or wrote it to), as long as that folder
// still exists, else in the folder the program keeps for the purpose under the documents
// folder ("Projects", "RenderOutput"). The last folders live in the settings, so they
// outlast the run.

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <boost/filesystem/path.hpp>

namespace app {

class app_manager_t;

struct dialog_purpose_t {
    const plexo::ustring* last_folder_setting; // the settings key of the last folder used
    const plexo::ustring* folder_key;          // the registry key of the program's own folder
};

namespace dialog_purpose {
extern const dialog_purpose_t project;        // Open, Save As, the save question
extern const dialog_purpose_t model;          // Import Model
extern const dialog_purpose_t rendered_image; // Save Image
} // namespace dialog_purpose

// The last folder of `purpose` stored in `settings` when it is an existing folder, else
// `own_folder`.
boost::filesystem::path dialog_start_folder(const plexo::any_map& settings, const dialog_purpose_t& purpose,
                                            const boost::filesystem::path& own_folder);
boost::filesystem::path dialog_start_folder(const app_manager_t& app, const dialog_purpose_t& purpose);

// Stores the folder of `chosen_file` (an absolute path) as the last folder of `purpose`.
void remember_dialog_folder(plexo::any_map& settings, const dialog_purpose_t& purpose,
                            const boost::filesystem::path& chosen_file);

} // namespace app
