/*
 * Defines the key texts declared in the header as namespace-scope constants. Within this file they
 * are built during static initialization in order of definition, so the framework setup object
 * comes before every key. Static objects in other files that read these keys during their own
 * initialization may run before this file's and find them not yet constructed.
 */
#include "app/core/document/app_keys.h"

#include "plexo/clsid_initializer.h"

namespace app {
namespace {

// The component framework's process-wide tables are built before the first key below is
// interned and kept until every static object of the program has gone.
const plexo::clsid_initializer_t framework_setup;

} // namespace

namespace settings_key {
// Application-settings keys. Changing a literal leaves any value stored under the old text in an
// existing settings file unread.
const plexo::ustring version("version");
const plexo::ustring learning_mode("learning mode");
const plexo::ustring std_lib_version("std lib version");
const plexo::ustring show_std_lib_empty("show std lib empty");
const plexo::ustring getting_started_count("getting started count");
const plexo::ustring release_update("release update");
const plexo::ustring absolute_texture_path("absolute texture path");
const plexo::ustring glass_material_warning("glass material warning");
const plexo::ustring helper_expanded("helper expanded");
const plexo::ustring rhino_render_meshes("rhino render meshes");
// The three update keys are read as std::string values and are absent unless set.
const plexo::ustring release_list_url("release list url");
const plexo::ustring release_page_url("release page url");
const plexo::ustring update_ca_file("update ca file");
const plexo::ustring package_list_url("package list url");
const plexo::ustring online_help_url("online help url");
const plexo::ustring assistant_url("assistant url");
const plexo::ustring assistant_key("assistant key");
const plexo::ustring assistant_ca_file("assistant ca file");
// Folders are written under these keys as the dialogs are answered, so a fresh settings file lacks
// them.
const plexo::ustring last_project_folder("last project folder");
const plexo::ustring last_model_folder("last model folder");
const plexo::ustring last_image_folder("last image folder");
} // namespace settings_key

namespace document_key {
// Document-settings keys, written at the head of each project. Renaming one stops existing
// projects from supplying that setting.
const plexo::ustring renderer("renderer");
const plexo::ustring current_time("current time");
const plexo::ustring current_sensor("current sensor");
const plexo::ustring motion_blur("motion blur");
const plexo::ustring fit_viewport("fit viewport");
const plexo::ustring anim_resolution("anim resolution");
const plexo::ustring anim_quality("anim quality");
const plexo::ustring anim_fps("anim fps");
// This key holds a nested map, the placement choices built by make_default_placement_params,
// rather than a single value.
const plexo::ustring ast_dlg("ast dlg");
const plexo::ustring selections("selections");
} // namespace document_key

namespace placement_key {
// Placement keys live inside the map under "ast dlg", not at the top level of the document
// settings.
const plexo::ustring x_align("x align");
const plexo::ustring y_align("y align");
const plexo::ustring z_align("z align");
const plexo::ustring x_bias("x bias");
const plexo::ustring y_bias("y bias");
const plexo::ustring z_bias("z bias");
const plexo::ustring x_rnd_rot_min("x rnd rot min");
const plexo::ustring x_rnd_rot_max("x rnd rot max");
const plexo::ustring y_rnd_rot_min("y rnd rot min");
const plexo::ustring y_rnd_rot_max("y rnd rot max");
const plexo::ustring z_rnd_rot_min("z rnd rot min");
const plexo::ustring z_rnd_rot_max("z rnd rot max");
const plexo::ustring rnd_sc_min("rnd sc min");
const plexo::ustring rnd_sc_max("rnd sc max");
// The random-bias keys are absent from the default placement map, so their readers must preset a
// default.
const plexo::ustring x_rnd_bias("x rnd bias");
const plexo::ustring y_rnd_bias("y rnd bias");
const plexo::ustring z_rnd_bias("z rnd bias");
} // namespace placement_key

namespace command_line_key {
// Keys of the map filled from the command line; they are never written to a file.
const plexo::ustring project("project");
const plexo::ustring import_file("import file");
} // namespace command_line_key

namespace scatter_distribution {
// Unlike the other groups, these two texts are values of the scatter node's distribution
// parameter, not keys. A project stores the text itself.
const plexo::ustring random("scatter random");
const plexo::ustring projected_grid_pos_z("scatter projected grid pos z");
} // namespace scatter_distribution

namespace path_key {
// Folder-registry keys. Besides folders, they name bare folder names and file extensions, as with
// the "ext" entries.
const plexo::ustring res("res");
const plexo::ustring lib("lib");
const plexo::ustring user_data("user data");
const plexo::ustring documents("documents");
const plexo::ustring thumb("thumb");
const plexo::ustring thumb_ext("thumb ext");
const plexo::ustring tmp("tmp");
const plexo::ustring projects("projects");
const plexo::ustring videos("videos");
const plexo::ustring std_lib("std lib");
const plexo::ustring usr_lib("usr lib");
const plexo::ustring render_out("render out");
const plexo::ustring settings("settings");
const plexo::ustring env("env");
const plexo::ustring bkg("bkg");
const plexo::ustring mat("mat");
const plexo::ustring ast("ast");
const plexo::ustring mat_ext("mat ext");
const plexo::ustring ast_ext("ast ext");
} // namespace path_key

} // namespace app
