/*
 * Averages the parameters of a set of path nodes' materials for the material page. A first pass
 * counts how many instances use each distinct params map and material map, comparing them by
 * object identity. Every value slot is then set to zero and every texture flag to false, so the
 * page finds every key even with no instances. Each distinct map is then read once and added with
 * weight count ÷ instances. Face values are merged over the renderer defaults first, while texture
 * flags are OR-ed across the unmerged maps.
 */
#include "app/core/materials/material_summary.h"

#include "app/core/document/param_access.h"
#include "app/core/materials/material_values.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <functional>

namespace app {

namespace sp = scenix::params;

namespace {

// Orders map pointers by address (std::less gives a total order even for unrelated pointers); two
// maps with equal contents in separate objects count as separate entries, and all null pointers
// share one key.
struct identity_less {
    bool operator()(const scenix::map_ptr& a, const scenix::map_ptr& b) const
    {
        return std::less<const void*>()(a.get(), b.get());
    }
};
using map_counts_t = std::map<scenix::map_ptr, std::size_t, identity_less>;

plexo::any_map face_of(const plexo::any_map& material, const plexo::ustring& face)
{
    plexo::any_map out;
    try_get_param(material, face, out);
    return out;
}

// What the renderer takes for a surface parameter that a face lacks.
const plexo::any_map& face_defaults()
{
    // Built once: the principled default front face plus defaults for the texture transform and
    // mask; insert leaves alone any key the default face already has.
    static const plexo::any_map defaults = [] {
        plexo::any_map d = face_of(scenix::make_default_material(sp::_principled_), sp::_front_);
        d.insert({sp::_scale_, material_vec2(1.0f, 1.0f)});
        d.insert({sp::_translation_, material_vec2(0.0f, 0.0f)});
        d.insert({sp::_rotation_, 0.0f});
        d.insert({sp::_mask_, 1.0f});
        d.insert({sp::_mask_threshold_, 0.1f});
        return d;
    }();
    return defaults;
}

// A material without a medium refracts like vacuum.
const plexo::any_map& page_defaults()
{
    // A plain number, not a map, so read_material_value reads it directly instead of as a medium's
    // `_ior_`.
    static const plexo::any_map defaults{{sp::_medium_, 1.0f}};
    return defaults;
}

template <class T>
void add_weighted(plexo::any_map& values, const plexo::ustring& key, const plexo::any_map& map, float weight)
{
    T v{};
    if (!read_material_value(map, key, v))
        return;
    // `values[key]` has to hold a T already, which zero_face guarantees; otherwise any_cast
    // throws. Keys the map lacks add nothing.
    T& sum = boost::any_cast<T&>(values[key]);
    sum = sum + v * weight;
}

void add_scalar(plexo::any_map& values, const plexo::ustring& key, const plexo::any_map& map, float weight)
{
    float v = 0.0f;
    if (read_material_value(map, key, v))
        boost::any_cast<float&>(values[key]) += weight * v;
}

void add_face(plexo::any_map& values, const plexo::any_map& face, float weight)
{
    for (const material_row_key_t& key : material_face_keys()) {
        switch (key.kind) {
        case material_value_kind_t::scalar: add_scalar(values, key.name, face, weight); break;
        case material_value_kind_t::pair: add_weighted<material_vec2>(values, key.name, face, weight); break;
        case material_value_kind_t::colour: add_weighted<material_vec3>(values, key.name, face, weight); break;
        }
    }
}

plexo::any_map zero_face()
{
    plexo::any_map values;
    for (const material_row_key_t& key : material_face_keys()) {
        switch (key.kind) {
        case material_value_kind_t::scalar: values[key.name] = 0.0f; break;
        case material_value_kind_t::pair: values[key.name] = material_vec2(0.0f, 0.0f); break;
        case material_value_kind_t::colour: values[key.name] = material_vec3(0.0f, 0.0f, 0.0f); break;
        }
    }
    return values;
}

// Checks only the keys already in `flags`; a flag that is true stays true, so one textured
// material marks the parameter for the whole selection.
void mark_textures(std::map<plexo::ustring, bool>& flags, const plexo::any_map& map)
{
    for (auto& [key, textured] : flags)
        if (!textured)
            textured = scenix::has_texture(map, key);
}

} // namespace

const std::vector<material_row_key_t>& material_face_keys()
{
    using k = material_value_kind_t;
    // Order matters: it is the order rows are filled in, and zero_face and add_face walk the same
    // list.
    static const std::vector<material_row_key_t> keys{
        {sp::_scale_, k::pair},
        {sp::_translation_, k::pair},
        {sp::_rotation_, k::scalar},
        {sp::_normal_, k::scalar},
        {sp::_subsurface_, k::scalar},
        {sp::_subsurface_radius_, k::scalar},
        {sp::_metallic_, k::scalar},
        {sp::_specular_, k::scalar},
        {sp::_specular_tint_, k::scalar},
        {sp::_roughness_, k::scalar},
        {sp::_anisotropy_, k::scalar},
        {sp::_anisotropy_rotation_, k::scalar},
        {sp::_sheen_, k::scalar},
        {sp::_sheen_tint_, k::scalar},
        {sp::_clearcoat_, k::scalar},
        {sp::_clearcoat_roughness_, k::scalar},
        {sp::_clearcoat_normal_, k::scalar},
        {sp::_opacity_, k::scalar},
        {sp::_mask_, k::scalar},
        {sp::_mask_threshold_, k::scalar},
        {sp::_transmission_roughness_, k::scalar},
        {sp::_emission_power_, k::scalar},
        {sp::_basecolor_, k::colour},
        {sp::_subsurface_color_, k::colour},
        {sp::_emission_color_, k::colour},
    };
    return keys;
}

const std::vector<plexo::ustring>& material_page_keys()
{
    static const std::vector<plexo::ustring> keys{sp::_displacement_, sp::_medium_};
    return keys;
}

int material_summary_t::two_sided_state() const
{
    // Example: with 3 instances, 3 two-sided gives 1, 1 gives 2, and 0 gives 0.
    if (two_sided == 0)
        return 0;
    return two_sided == instances ? 1 : 2;
}

std::string material_summary_t::shared_name() const
{
    // "" is a name too: one unnamed and one named material give two names and so no shared name.
    return names.size() == 1 ? *names.begin() : std::string();
}

material_summary_t summarize_materials(const scenix::path_node_set_t& instances)
{
    map_counts_t node_maps, material_maps;
    material_summary_t s;
    for (const scenix::path_node_ptr& node : instances) {
        // Null nodes are skipped and are not counted as instances.
        if (!node)
            continue;
        ++s.instances;
        ++node_maps[node->get_params()];
        ++material_maps[node->get_material()];
    }
    for (const plexo::ustring& key : material_page_keys()) {
        s.page_values[key] = 0.0f;
        s.page_textured[key] = false;
    }
    s.node_values[sp::_tessellation_] = 0.0f;
    s.front_values = zero_face();
    s.back_values = zero_face();
    for (const material_row_key_t& key : material_face_keys()) {
        s.front_textured[key.name] = false;
        s.back_textured[key.name] = false;
    }
    // With no instances the zeros and false flags are returned, which also avoids dividing by zero
    // below.
    if (s.instances == 0)
        return s;

    // Example: with 4 instances of which 3 share one material map, that map adds with weight 0.75
    // and the other with 0.25.
    const float unit = 1.0f / float(s.instances);
    for (const auto& [map, count] : node_maps) {
        // A null params map adds nothing, which pulls the tessellation average towards 0.
        if (map)
            add_scalar(s.node_values, sp::_tessellation_, map->get(), float(count) * unit);
    }
    for (const auto& [map, count] : material_maps) {
        const float weight = float(count) * unit;
        // A null material reads as an empty map: all defaults and the name "".
        const plexo::any_map material = map ? map->get() : plexo::any_map();
        bool two_sided = false;
        if (try_get_param(material, sp::_two_sided_, two_sided) && two_sided)
            s.two_sided += count;
        std::string name;
        try_get_param(material, sp::_name_, name);
        s.names.insert(name);
        const plexo::any_map with_defaults = scenix::merge(page_defaults(), material);
        for (const plexo::ustring& key : material_page_keys())
            add_scalar(s.page_values, key, with_defaults, weight);
        const plexo::any_map front = face_of(material, sp::_front_);
        const plexo::any_map back = face_of(material, sp::_back_);
        add_face(s.front_values, scenix::merge(face_defaults(), front), weight);
        // The back is merged and added even for one-sided materials, so their back values
        // contribute the defaults.
        add_face(s.back_values, scenix::merge(face_defaults(), back), weight);
        // Flags are read from the unmerged maps, so default values never mark a parameter as
        // textured.
        mark_textures(s.page_textured, material);
        mark_textures(s.front_textured, front);
        mark_textures(s.back_textured, back);
    }
    return s;
}

} // namespace app
