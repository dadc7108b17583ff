#pragma once

// The texture actions of the material page's texture buttons, without windows: what the
// button's menu offers, the file the file dialog opens on, the commands that set, retype
// and remove a texture on every selected material, and which image the hover preview
// shows. A face key (`_front_`, `_back_`) names the face whose parameter it is; an empty
// key a material-level parameter.

#include "app/core/commands/material_edit.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace app {

// What the texture menu of a parameter offers.
struct texture_menu_state_t {
    bool textured = false; // some selected material has a texture there
    bool type_menu = false; // the "Type" submenu (normal parameters with a texture)
    bool normal_map_checked = false; // every textured group holds a normal map
    bool height_map_checked = false; // every textured group holds a height map
};

// Normal and clearcoat normal take a normal map or a height map.
bool is_normal_parameter(const plexo::ustring& name);

// The face map of `group`'s material (the material itself without a face). A face that is
// missing or not a map reads as empty, like the refresh does.
plexo::any_map effective_face(const material_group_t& group, const plexo::ustring& face);

texture_menu_state_t texture_menu_state(const material_groups_t& groups, const plexo::ustring& face,
                                        const plexo::ustring& name);

// The texture type a parameter takes and whether its texture is a colour: an image
// texture, `_vertex_displacement_` for displacement, and for normals the type it has now
// (a normal map when it has none).
void texture_kind(const plexo::any_map& face_map, const plexo::ustring& name, plexo::ustring& type, bool& colour);

// The file every selected material's texture resolves to; empty when they differ or none
// has one.
std::filesystem::path default_texture_file(const plexo::iptr<scenix::i_scenix_t>& graph,
                                           const material_groups_t& groups, const plexo::ustring& face,
                                           const plexo::ustring& name);

// Writes a texture of `type` naming `path_utf8` for `name` into `target`, keeping the
// entries of the texture `source` holds there (its value, mapping, gain). A mapping type
// wraps an image texture (`_normal_` for normal and height maps, `_displacement_` for
// displacement) as the renderer reads it. A new texture gets the value 1 (white for a
// colour), so it shows as it is.
void write_texture(plexo::any_map& target, const plexo::any_map& source, const plexo::ustring& name,
                   const plexo::ustring& type, bool colour, const std::string& path_utf8);

// Null when no material changes.
plexo::iptr<command::i_command_t> set_texture_command(const material_scope_t& scope, const plexo::ustring& face,
                                                      const plexo::ustring& name, const std::string& path_utf8);
plexo::iptr<command::i_command_t> texture_type_command(const material_scope_t& scope, const plexo::ustring& face,
                                                       const plexo::ustring& name, const plexo::ustring& type);
plexo::iptr<command::i_command_t> remove_texture_command(const material_scope_t& scope, const plexo::ustring& face,
                                                         const plexo::ustring& name);

// The image the hover preview shows: every group must have a texture there naming the
// same file. `node` is the first instance's node (the owner the image resolves against).
bool texture_preview_source(const material_groups_t& groups, const plexo::ustring& face, const plexo::ustring& name,
                            plexo::any_map& image, plexo::iptr<plexo::i_unknown_t>& node);

// Where the preview opens: 40 pixels right of and below the pointer, or left of and above
// it when the pointer is in the last quarter of the display's width or height. `area` is
// the display's client size, `pointer` the pointer's screen position, `size` the preview's.
std::pair<int, int> texture_preview_position(std::pair<int, int> area, std::pair<int, int> pointer,
                                             std::pair<int, int> size);

// True unless the setting "absolute texture path" is a bool and false (the user ticked
// "Don't show this message again").
bool warn_about_absolute_texture_path(const plexo::any_map& settings);

// The log lines written whenever a texture outside the project is set.
std::string absolute_texture_log(const std::string& stored_utf8, const std::string& resource_root_utf8,
                                 const std::set<std::string>& base_folders_utf8);

} // namespace app
