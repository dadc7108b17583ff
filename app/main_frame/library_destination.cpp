/*
 * Asks for a library output folder and checks that it lies under the library root; after a write,
 * updates thumbnails and shows the folder on its library page.
 */
#include "app/main_frame/library_destination.h"

#include "app/core/jobs/message_box.h"
#include "app/library/library.h"
#include "app/library/library_page.h"
#include "app/ui/folder_chooser.h"

#include "scenix/path.h"

#include <wx/intl.h>

#include <filesystem>

namespace app {

namespace fs = boost::filesystem;

std::optional<fs::path> choose_library_destination(wxWindow* parent, const fs::path& root)
{
    const auto chosen = choose_folder({parent, _("Select the destination folder in the User Library folder"), wxString::FromUTF8(root.string())});
    if (!chosen)
        return std::nullopt;
    const fs::path folder(chosen->utf8_string());
    const std::filesystem::path std_root(root.string());
    // Inside means that base_path, given root as the only candidate base, returns root.
    if (scenix::base_path(std::filesystem::path(folder.string()), {std_root}) != std_root) {
        message_box(_("The destination must be inside the User Library"), _("Error"), wxOK | wxICON_ERROR);
        return std::nullopt;
    }
    return folder;
}

void show_in_library(Library* library, int index, const fs::path& folder)
{
    if (!library)
        return;
    // Thumbnails come first; the page then relists its categories before selecting the folder,
    // which may not be listed yet, and is brought forward last.
    library->update_thumbnails();
    LibraryPage* page = library->page(index);
    page->refresh();
    page->select_category(folder);
    library->select_page(index);
}

} // namespace app
