/*
 * Picks an image file for the scene and turns it into the path the scene stores.
 * choose_scene_image refuses without a saved project or a scene graph, runs the file dialog
 * starting at the present image, checks that the file reads as an image, then asks the scene graph
 * for a resource path. An absolute result leads to the opt-out warning and to a log entry listing
 * the scene's base folder and the application's resource folders. Whether the warning shows is
 * kept in the application settings, which the warning itself updates.
 */
#include "app/editor/scene_image_choice.h"

#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/log/flog_stream.h"
#include "app/core/text/import_formats.h"
#include "app/core/jobs/message_box.h"
#include "app/core/document/param_access.h"
#include "app/core/render/scene_image_check.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_host.h"
#include "app/ui/file_chooser.h"
#include "app/ui/opt_out_box.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/utils.h>

namespace app {

const wxString scene_image_filter =
    "All image files (*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.exr;*.hdr)|*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.exr;*.hdr|"
    "All HDRI files (*.exr;*.hdr)|*.exr;*.hdr|JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG files (*.png)|*.png|"
    "BMP files (*.bmp)|*.bmp|TIFF files (*.tif;*.tiff)|*.tif;*.tiff|EXR files (*.exr)|*.exr|HDR files (*.hdr)|*.hdr";

namespace {

// A page with no editor host counts as having no saved project, just as one whose host has an
// empty project file.
bool has_saved_project(EditorPage& page)
{
    const editor_host_t* host = find_editor_host(&page);
    return host && !host->project_file().empty();
}

// The warning about an image outside the project folder, unless the user turned it off.
void warn_about_absolute_path(EditorPage& page, const wxString& check_label)
{
    app_manager_t& app = *page.get_app();
    // show starts as true, so only a stored setting can turn the warning off.
    bool show = true;
    try_get_param(app.settings, settings_key::absolute_texture_path, show);
    if (!show)
        return;
    const bool ticked = show_opt_out_box(
        {&page,
         _("The image file is outside your project folder. If you move your the project to another location, your "
           "image will not be found.\nPlease consider having your images inside your project folder."),
         _("Warning"), wxOK | wxCENTRE | wxICON_WARNING, check_label});
    // The tick is stored inverted: ticking the box writes false, so later calls return at the
    // check above. The setting is written after every showing, so an unticked box keeps the
    // warning on.
    app.merge_settings({{settings_key::absolute_texture_path, !ticked}});
}

void log_absolute_path(EditorPage& page, const std::filesystem::path& stored)
{
    // The entry lists where relative resources are looked up: the scene's base folder when there
    // is a scene, then each resource path of the application.
    std::string text = "Absolute image path: " + stored.string() + "\n" + "Resource paths:\n";
    if (const auto& graph = page.get_scene())
        text += graph->get_base_folder().string() + "\n";
    for (const auto& folder : page.get_app()->resource_paths())
        text += folder.string() + "\n";
    flog << text;
}

} // namespace

std::optional<std::filesystem::path> choose_scene_image(EditorPage& page, const scene_image_request_t& request)
{
    if (!has_saved_project(page)) {
        // Every top-level window stays disabled while `disabled` lives, that is, while the message
        // box is open.
        wxWindowDisabler disabled;
        message_box(_("Please save the project first. Image paths are stored relative to the project's location."),
                    _("Warning"), wxOK | wxCENTRE | wxICON_WARNING);
        return std::nullopt;
    }
    const auto& graph = page.get_scene();
    if (!graph)
        return std::nullopt;
    // The dialog opens in the present image's folder with its file name filled in. With an empty
    // start path both are empty strings.
    const auto chosen = choose_file({&page, request.title, wxString::FromUTF8(request.start.parent_path().string()),
                                     wxString::FromUTF8(request.start.filename().string()),
                                     case_blind_filter(scene_image_filter), wxFD_OPEN});
    if (!chosen)
        return std::nullopt;
    // The chosen name is converted through UTF-8 both for the check and for the stored path, so
    // names outside ASCII reach the filesystem intact.
    if (!check_scene_image(boost::filesystem::path(chosen->utf8_string()), request.title))
        return std::nullopt;
    const std::filesystem::path stored = graph->make_resource_path(std::filesystem::path(chosen->utf8_string()));
    // Only an absolute result is warned about and logged; a relative one is returned without a
    // message.
    if (stored.is_absolute()) {
        warn_about_absolute_path(page, request.check_label);
        log_absolute_path(page, stored);
    }
    return stored;
}

} // namespace app
