#pragma once

// The main window's own command ids. Each is taken from the toolkit's id allocator once,
// before any window exists, and is the same wherever its command is offered: a menu item
// and a tool of one command share one id and so one binding. The stock commands (New,
// Open, Save, Save As, Exit, Undo, Redo, About, the recent files) use the toolkit's ids.

namespace app::command_id {

// File
extern const int import_model;
extern const int reimport_model;
extern const int save_image;
// Edit
extern const int delete_selection;
extern const int group;
extern const int ungroup;
extern const int hide;
extern const int unhide_all;
// View
extern const int zoom_extents;
extern const int zoom_extents_selected;
// Render modes; studio and direct light have no menu item (direct light has Ctrl+0).
extern const int render_gi;
extern const int render_studio;
extern const int render_albedo;
extern const int render_normal;
extern const int render_direct;
extern const int render_depth;
// Tools
extern const int selection_manager;
extern const int outliner;
extern const int scatter_assets;
extern const int create_hair_patch;
extern const int save_materials;
extern const int save_assets;
extern const int import_materials_from_images;
extern const int import_materials_from_ies;
extern const int import_environments;
extern const int import_backgrounds;
extern const int render_animation;
// Downloads, Help
extern const int update_std_lib;
extern const int download_settings;
extern const int getting_started;
extern const int online_help;
extern const int discussion_forum;
extern const int assistant_settings;
// Reached only through the application's key filter.
extern const int create_materials;
extern const int import_materials;
extern const int make_asset_package;
extern const int export_scene;
// Toolbar only.
extern const int toggle_pause;
extern const int fit_viewport;
extern const int change_render_mode;
extern const int change_resolution;
extern const int change_quality;
extern const int red_channel;
extern const int green_channel;
extern const int blue_channel;
extern const int alpha_channel;

} // namespace app::command_id

// The main window's three timers, each with an id of its own.
namespace app::timer_id {

extern const int status;
extern const int selection;
extern const int refresh;

} // namespace app::timer_id
