/*
 * Implements the texture actions of the material page over groups of selected instances. The
 * queries read each group's effective face map, and the three command builders edit a copy of each
 * group's local overrides made by local_target. texture_kind picks the type, and write_texture or
 * scenix::remove_texture makes the change. add_if_changed then adds node commands only when the
 * interned map differs. The rest places the preview and handles the absolute-path warning.
 */
#include "app/core/commands/material_textures.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/text/utf8_text.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <stdexcept>

namespace app {

namespace sp = scenix::params;

namespace {

using commands_t = std::vector<plexo::iptr<command::i_command_t>>;

// The key a mapping entry of `type` holds its image texture under; empty for a plain
// image texture.
plexo::ustring wrapped_key(const plexo::ustring& type)
{
    // Mapping types nest an image texture one level down: normal and bump mapping under
    // `_normal_`, vertex displacement under `_displacement_`; any other type is written directly
    // by scenix::set_texture.
    if (type == sp::_normal_mapping_ || type == sp::_bump_mapping_)
        return sp::_normal_;
    if (type == sp::_vertex_displacement_)
        return sp::_displacement_;
    return {};
}

// The overrides with `extra` laid over them (an empty face map at least), and the map
// an edit writes into: the face's map, or the material itself.
struct local_target_t {
    plexo::any_map local;
    plexo::ustring face;
    // `local.at(face)` must exist and hold a map, which is why callers pass an extra map that lays
    // at least an empty face map in place.
    plexo::any_map& target() { return face.empty() ? local : boost::any_cast<plexo::any_map&>(local.at(face)); }
};

local_target_t local_target(const material_group_t& group, const plexo::ustring& face, const plexo::any_map& extra)
{
    return {scenix::merge(contents_of(group.overrides), extra), face};
}

plexo::any_map face_extra(const plexo::ustring& face)
{
    // Without a face nothing needs adding; with one, an empty face map lets target() find the face
    // even when the overrides lack it.
    return face.empty() ? plexo::any_map() : plexo::any_map{{face, plexo::any_map()}};
}

void add_if_changed(const material_scope_t& scope, const material_group_t& group, plexo::any_map local,
                    commands_t& commands)
{
    const scenix::map_ptr next = scope.graph->create_map(std::move(local));
    // Maps are interned, so an edit that rebuilds the current local map yields the same object and
    // adds no command.
    if (next != group.overrides)
        add_group_commands(scope.graph, grouping_t::material, group, nullptr, next, commands);
}

} // namespace

bool is_normal_parameter(const plexo::ustring& name)
{
    return name == sp::_normal_ || name == sp::_clearcoat_normal_;
}

plexo::any_map effective_face(const material_group_t& group, const plexo::ustring& face)
{
    const plexo::any_map material = contents_of(group.effective);
    return face.empty() ? material : nested_map_or_empty(material, face);
}

texture_menu_state_t texture_menu_state(const material_groups_t& groups, const plexo::ustring& face,
                                        const plexo::ustring& name)
{
    texture_menu_state_t state;
    int normal_maps = 0, height_maps = 0;
    for (const auto& [key, group] : groups) {
        const plexo::any_map map = effective_face(group, face);
        // Groups without a texture here are skipped; for a non-normal parameter the first textured
        // group settles the answer, so the loop stops there.
        if (!scenix::has_texture(map, name))
            continue;
        state.textured = true;
        if (!is_normal_parameter(name))
            break;
        plexo::ustring type;
        try_get_param(nested_map_or_empty(map, name), sp::_type_, type);
        // Counted per group from the entry's `_type_`: with two normal maps and one height map
        // both checks stay off, and other types count toward neither.
        normal_maps += type == sp::_normal_mapping_;
        height_maps += type == sp::_bump_mapping_;
    }
    state.type_menu = state.textured && is_normal_parameter(name);
    state.normal_map_checked = normal_maps > 0 && height_maps == 0;
    state.height_map_checked = height_maps > 0 && normal_maps == 0;
    return state;
}

void texture_kind(const plexo::any_map& face_map, const plexo::ustring& name, plexo::ustring& type, bool& colour)
{
    // The name decides the defaults; only normal parameters read the face map, where an existing
    // `_type_` replaces `_normal_mapping_`.
    colour = name == sp::_basecolor_ || name == sp::_subsurface_color_ || name == sp::_emission_color_;
    type = sp::_image_texture_;
    if (name == sp::_displacement_)
        type = sp::_vertex_displacement_;
    if (is_normal_parameter(name)) {
        type = sp::_normal_mapping_;
        try_get_param(nested_map_or_empty(face_map, name), sp::_type_, type);
    }
}

std::filesystem::path default_texture_file(const plexo::iptr<scenix::i_scenix_t>& graph,
                                           const material_groups_t& groups, const plexo::ustring& face,
                                           const plexo::ustring& name)
{
    std::filesystem::path found;
    for (const auto& [key, group] : groups) {
        std::string path;
        if (!scenix::get_texture_path(effective_face(group, face), name, path))
            continue;
        std::filesystem::path file;
        try {
            file = utf8_path(path);
        } catch (const std::range_error&) {
            return {}; // a name that is no text cannot be offered
        }
        for (const scenix::path_node_ptr& node : group.nodes) {
            // Each node resolves the stored path against its own node, so one relative path can
            // give several files; any two differing results, across groups too, empty the answer,
            // while groups without a texture path do not count.
            const std::filesystem::path resolved = graph->resolve_resource_path(node->get_node(), file);
            if (!found.empty() && found != resolved)
                return {};
            found = resolved;
        }
    }
    return found;
}

void write_texture(plexo::any_map& target, const plexo::any_map& source, const plexo::ustring& name,
                   const plexo::ustring& type, bool colour, const std::string& path_utf8)
{
    const plexo::ustring inner_key = wrapped_key(type);
    if (inner_key.empty()) {
        scenix::set_texture(target, source, name, type, true, path_utf8);
    } else {
        plexo::any_map entry = nested_map_or_empty(source, name);
        plexo::any_map image = nested_map_or_empty(entry, inner_key);
        // Without the inner key the old entry is a plain texture or a value, so its other entries
        // are dropped; with it, the mapping's own entries stay.
        if (!entry.count(inner_key))
            entry.clear(); // a plain texture or a value: the mapping starts afresh
        // The old image's `_data_` entry is removed and its type and file path set anew, so the
        // image points at `path_utf8`.
        image.erase(sp::_data_);
        image.insert_or_assign(sp::_type_, sp::_image_texture_);
        image.insert_or_assign(sp::_file_path_, plexo::ustring(path_utf8));
        entry.insert_or_assign(sp::_type_, type);
        entry.insert_or_assign(inner_key, std::move(image));
        target.insert_or_assign(name, std::move(entry));
    }
    // Both branches leave a map under `name`, which this cast needs; an existing `_scale_` is
    // kept.
    auto& written = boost::any_cast<plexo::any_map&>(target.at(name));
    if (!written.count(sp::_scale_)) {
        if (colour)
            written[sp::_scale_] = material_vec3(1.0f, 1.0f, 1.0f);
        else
            written[sp::_scale_] = 1.0f;
    }
}

plexo::iptr<command::i_command_t> set_texture_command(const material_scope_t& scope, const plexo::ustring& face,
                                                      const plexo::ustring& name, const std::string& path_utf8)
{
    commands_t commands;
    for (const auto& [key, group] : collect_material_groups(scope.instances, grouping_t::material)) {
        const plexo::any_map in_force = effective_face(group, face);
        // The type comes from the map in force, not the local one, so a normal texture inherited
        // from the material keeps its mapping type.
        local_target_t t = local_target(group, face, face_extra(face));
        plexo::ustring type;
        bool colour = false;
        texture_kind(in_force, name, type, colour);
        write_texture(t.target(), in_force, name, type, colour, path_utf8);
        add_if_changed(scope, group, std::move(t.local), commands);
    }
    return combine_commands(scope.app, commands, material_final_flags);
}

plexo::iptr<command::i_command_t> texture_type_command(const material_scope_t& scope, const plexo::ustring& face,
                                                       const plexo::ustring& name, const plexo::ustring& type)
{
    commands_t commands;
    for (const auto& [key, group] : collect_material_groups(scope.instances, grouping_t::material)) {
        if (!scenix::has_texture(effective_face(group, face), name))
            continue;
        // The extra map guarantees a map under `name` (inside the face when there is one), so
        // at(name) and the cast below find it even when only the effective material had the
        // texture.
        plexo::any_map extra{{name, plexo::any_map()}};
        if (!face.empty())
            extra = plexo::any_map{{face, extra}};
        local_target_t t = local_target(group, face, extra);
        boost::any_cast<plexo::any_map&>(t.target().at(name)).insert_or_assign(sp::_type_, type);
        add_if_changed(scope, group, std::move(t.local), commands);
    }
    return combine_commands(scope.app, commands, material_final_flags);
}

plexo::iptr<command::i_command_t> remove_texture_command(const material_scope_t& scope, const plexo::ustring& face,
                                                         const plexo::ustring& name)
{
    commands_t commands;
    for (const auto& [key, group] : collect_material_groups(scope.instances, grouping_t::material)) {
        const plexo::any_map in_force = effective_face(group, face);
        local_target_t t = local_target(group, face, face_extra(face));
        plexo::ustring type;
        bool colour = false;
        texture_kind(in_force, name, type, colour);
        // The texture in force may come from the imported material under the local map:
        // writing its value into the local map hides it there.
        if (scenix::remove_texture(t.target(), in_force, name, type, colour))
            add_if_changed(scope, group, std::move(t.local), commands);
    }
    return combine_commands(scope.app, commands, material_final_flags);
}

bool texture_preview_source(const material_groups_t& groups, const plexo::ustring& face, const plexo::ustring& name,
                            plexo::any_map& image, plexo::iptr<plexo::i_unknown_t>& node)
{
    std::string path;
    for (const auto& [key, group] : groups) {
        const plexo::any_map map = effective_face(group, face);
        std::string p;
        // Every group must have a texture with a non-empty path; one group without it, or with a
        // different path, makes the preview unavailable.
        if (!scenix::has_texture(map, name) || !scenix::get_texture_path(map, name, p) || p.empty())
            return false;
        if (!path.empty() && path != p)
            return false;
        if (path.empty()) {
            // The image is read from the first group only; the rest are checked just for the same
            // path.
            if (!scenix::get_texture_image(map, name, image))
                return false;
            path = p;
        }
    }
    // With no groups the loop never runs, so this check is what refuses an empty selection.
    if (groups.empty() || groups.begin()->second.nodes.empty())
        return false;
    node = groups.begin()->second.nodes.front()->get_node();
    return true;
}

std::pair<int, int> texture_preview_position(std::pair<int, int> area, std::pair<int, int> pointer,
                                             std::pair<int, int> size)
{
    const auto place = [](int extent, int at, int length) {
        // Example: a 1920-pixel width puts the threshold at 1440 (integer division); a pointer at
        // 1500 with a 300-pixel preview gives 1500 - 300 - 40 = 1160, one at 100 gives 140.
        return at < extent * 3 / 4 ? at + 40 : at - length - 40;
    };
    return {place(area.first, pointer.first, size.first), place(area.second, pointer.second, size.second)};
}

bool warn_about_absolute_texture_path(const plexo::any_map& settings)
{
    bool show = true;
    // A missing setting, or one that is not a bool, means show; only a stored false hides the
    // warning.
    return !try_get_param(settings, settings_key::absolute_texture_path, show) || show;
}

std::string absolute_texture_log(const std::string& stored_utf8, const std::string& resource_root_utf8,
                                 const std::set<std::string>& base_folders_utf8)
{
    std::string text = "Absolute texture path: " + stored_utf8 + "\n" + "Resource paths:\n" + resource_root_utf8 + "\n";
    for (const std::string& folder : base_folders_utf8)
        text += folder + "\n";
    return text;
}

} // namespace app
