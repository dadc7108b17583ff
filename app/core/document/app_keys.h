#pragma once

// The key texts of the program's property maps and of the folder registry. They are
// stored in the settings file, in every project file and in every material or asset the
// program writes, so each text is part of those formats byte for byte.

#include "plexo/ustring.h"

namespace app {

// The application settings ("settings.bin").
namespace settings_key {
extern const plexo::ustring version;
extern const plexo::ustring learning_mode;
extern const plexo::ustring std_lib_version;
extern const plexo::ustring show_std_lib_empty;
extern const plexo::ustring getting_started_count;
extern const plexo::ustring release_update;
extern const plexo::ustring absolute_texture_path;
extern const plexo::ustring glass_material_warning;
extern const plexo::ustring helper_expanded;
extern const plexo::ustring rhino_render_meshes;
// Absent by default, text values (std::string): the https:// address of the release list,
// the web page that "Download" of a new release opens, and a bundle of certificate
// authorities that the update transfers trust in place of the system's.
extern const plexo::ustring release_list_url;
extern const plexo::ustring release_page_url;
extern const plexo::ustring update_ca_file;
// Absent by default, a text: the https:// address of the standard library's package list;
// the packages' archives are found beside it unless the list names another root.
extern const plexo::ustring package_list_url;
// Absent by default, a text: the address Help > Online Help opens in place of ours.
extern const plexo::ustring online_help_url;
// Absent by default, texts: the assistant service's full https:// address, its access key
// (a secret: never logged or shown) and a bundle of certificate authorities trusted in
// place of the system's for that service.
extern const plexo::ustring assistant_url;
extern const plexo::ustring assistant_key;
extern const plexo::ustring assistant_ca_file;
// Absent until first used, texts: the folder the file dialogs of projects, models and
// saved images were last answered in.
extern const plexo::ustring last_project_folder;
extern const plexo::ustring last_model_folder;
extern const plexo::ustring last_image_folder;
} // namespace settings_key

// The document settings at the head of every project.
namespace document_key {
extern const plexo::ustring renderer;
extern const plexo::ustring current_time;
extern const plexo::ustring current_sensor;
extern const plexo::ustring motion_blur;
extern const plexo::ustring fit_viewport;
extern const plexo::ustring anim_resolution;
extern const plexo::ustring anim_quality;
extern const plexo::ustring anim_fps;
extern const plexo::ustring ast_dlg;
extern const plexo::ustring selections;
} // namespace document_key

// The asset-placement map held under document_key::ast_dlg.
namespace placement_key {
extern const plexo::ustring x_align;
extern const plexo::ustring y_align;
extern const plexo::ustring z_align;
extern const plexo::ustring x_bias;
extern const plexo::ustring y_bias;
extern const plexo::ustring z_bias;
extern const plexo::ustring x_rnd_rot_min;
extern const plexo::ustring x_rnd_rot_max;
extern const plexo::ustring y_rnd_rot_min;
extern const plexo::ustring y_rnd_rot_max;
extern const plexo::ustring z_rnd_rot_min;
extern const plexo::ustring z_rnd_rot_max;
extern const plexo::ustring rnd_sc_min;
extern const plexo::ustring rnd_sc_max;
// Read by the placement computation only; not part of the default map.
extern const plexo::ustring x_rnd_bias;
extern const plexo::ustring y_rnd_bias;
extern const plexo::ustring z_rnd_bias;
} // namespace placement_key

// The map filled from the command line.
namespace command_line_key {
extern const plexo::ustring project;
extern const plexo::ustring import_file;
} // namespace command_line_key

// The two values of the scatter node's distribution parameter; the first is the default.
namespace scatter_distribution {
extern const plexo::ustring random;
extern const plexo::ustring projected_grid_pos_z;
} // namespace scatter_distribution

// The folder registry: folders, bare folder names and file extensions.
namespace path_key {
extern const plexo::ustring res;
extern const plexo::ustring lib;
extern const plexo::ustring user_data;
extern const plexo::ustring documents;
extern const plexo::ustring thumb;
extern const plexo::ustring thumb_ext;
extern const plexo::ustring tmp;
extern const plexo::ustring projects;
extern const plexo::ustring videos;
extern const plexo::ustring std_lib;
extern const plexo::ustring usr_lib;
extern const plexo::ustring render_out;
extern const plexo::ustring settings;
extern const plexo::ustring env;
extern const plexo::ustring bkg;
extern const plexo::ustring mat;
extern const plexo::ustring ast;
extern const plexo::ustring mat_ext;
extern const plexo::ustring ast_ext;
} // namespace path_key

} // namespace app
