/*
 * Defines the command and timer ids the main window binds. Each id is drawn from wxNewId while
 * this file's globals are initialised, so each differs from the others.
 */
#include "app/ui/command_ids.h"

#include <wx/utils.h>

namespace app::command_id {

// The values are set during dynamic initialisation, in the order written here; a static
// initialiser in another file that reads one before these have run sees zero.
const int import_model = wxNewId();
const int reimport_model = wxNewId();
const int save_image = wxNewId();
const int delete_selection = wxNewId();
const int group = wxNewId();
const int ungroup = wxNewId();
const int hide = wxNewId();
const int unhide_all = wxNewId();
const int zoom_extents = wxNewId();
const int zoom_extents_selected = wxNewId();
const int render_gi = wxNewId();
const int render_studio = wxNewId();
const int render_albedo = wxNewId();
const int render_normal = wxNewId();
const int render_direct = wxNewId();
const int render_depth = wxNewId();
const int selection_manager = wxNewId();
const int outliner = wxNewId();
const int scatter_assets = wxNewId();
const int create_hair_patch = wxNewId();
const int save_materials = wxNewId();
const int save_assets = wxNewId();
const int import_materials_from_images = wxNewId();
const int import_materials_from_ies = wxNewId();
const int import_environments = wxNewId();
const int import_backgrounds = wxNewId();
const int render_animation = wxNewId();
const int update_std_lib = wxNewId();
const int download_settings = wxNewId();
const int getting_started = wxNewId();
const int online_help = wxNewId();
const int discussion_forum = wxNewId();
const int assistant_settings = wxNewId();
const int create_materials = wxNewId();
const int import_materials = wxNewId();
const int make_asset_package = wxNewId();
const int export_scene = wxNewId();
const int toggle_pause = wxNewId();
const int fit_viewport = wxNewId();
const int change_render_mode = wxNewId();
const int change_resolution = wxNewId();
const int change_quality = wxNewId();
const int red_channel = wxNewId();
const int green_channel = wxNewId();
const int blue_channel = wxNewId();
const int alpha_channel = wxNewId();

} // namespace app::command_id

namespace app::timer_id {

// Timer ids come from the same allocator, so a timer event never shares an id with a command.
const int status = wxNewId();
const int selection = wxNewId();
const int refresh = wxNewId();

} // namespace app::timer_id
