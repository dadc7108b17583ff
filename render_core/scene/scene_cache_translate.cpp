// Translation of scene-graph parameter maps into render objects: materials with their two
// principled sides, emission, displacement and medium; textures and uv mappings; media.
//
// One value becomes an object by its type: a float f the colour (f, f, f, f), a 3-vector
// the colour of its lanes, a 4-vector (x, y, z, z), a sub-map the kind its `_type_` names.
// A sub-map that fails to build falls back by the key (and the kind of the map holding
// it): no medium means vacuum, no displacement or emission means none, a checker's
// operands are black and white, a texture's mapping is the default placement. An
// unknown `_type_` is an error for the caller.

#include "scene/scene_cache.h"

#include "base/material.h"
#include "bsdf/principled.h"
#include "ids.h"
#include "media/dielectric.h"
#include "media/uniform_medium.h"
#include "media/vacuum.h"
#include "surface/displacement_mapping.h"
#include "surface/hemi_emission.h"
#include "surface/normal_mapping.h"
#include "textures/checker_2d.h"
#include "textures/color.h"
#include "textures/env_texture.h"
#include "textures/float_texture.h"
#include "textures/image_texture.h"
#include "textures/uvw_mapping.h"

#include "scenix/params.h"

#include <stdexcept>

namespace VORTA_NS {

namespace sp = scenix::params;
using simd::float4;

namespace {

// Wraps a colour object as a param_ptr so callers can query it for whichever interface they need.
param_ptr colour(const float4& c)
{
    plexo::iptr<i_param_t> p;
    color_t::create(p, c);
    return p;
}

param_ptr scalar(float v)
{
    plexo::iptr<i_param_t> p;
    float_t::create(p, v);
    return p;
}

// index selects the uv set; every mapping made in this file passes 0 except make_uv_mapping, which
// reads `_uv_index_`.
param_ptr uv_mapping(const math::affine& m, std::int32_t index)
{
    plexo::iptr<i_param_t> p;
    uvw_mapping_t::create(p, m, index);
    return p;
}

[[noreturn]] void cannot_create(const plexo::ustring& key)
{
    throw std::runtime_error("cannot create param: " + key.string());
}

// p ∘ d: d applied first.
math::affine compose(const math::affine& p, const math::affine& d)
{
    // The result's axes are d's axes through p's linear part, and its origin is d's origin through
    // all of p; with identity linear parts and translations t_p and t_d, the result translates by
    // t_d + t_p.
    const math::matrix3 l = p.linear();
    return {math::apply(l, d.x), math::apply(l, d.y), math::apply(l, d.z), math::apply_point(p, d.t)};
}

// The inverse of a side's placement: texture coordinates pass through it before a
// texture's own mapping.
math::affine side_mapping(const any_map& side)
{
    return math::inverse_affine(side_placement(side, sp::_scale_, sp::_rotation_, sp::_translation_));
}

// A texture's multiplier: `_gain_` times `_scale_` (a 4-vector as is, a 3-vector with 1
// as fourth lane, a float f as (f, f, f, 1)).
float4 texture_tint(const any_map& map)
{
    // With no keys the tint is (1, 1, 1, 1). Example: gain 2 and a 3-vector scale (1, 0.5, 0.25)
    // give (2, 1, 0.5, 2), since the fourth lane is scaled by the gain too.
    float gain = 1.0f;
    try_get_param(map, sp::_gain_, gain);
    float4 scale(1.0f);
    scenix::math::vec4f v4;
    scenix::math::vec3f v3;
    float f = 1.0f;
    // The forms are tried as 4-vector, then 3-vector, then float; the first that matches wins.
    if (try_get_param(map, sp::_scale_, v4))
        scale = float4(v4[0], v4[1], v4[2], v4[3]);
    else if (try_get_param(map, sp::_scale_, v3))
        scale = float4(v3[0], v3[1], v3[2], 1.0f);
    else if (try_get_param(map, sp::_scale_, f))
        scale = float4(f, f, f, 1.0f);
    return scale * float4(gain);
}

bool holds_map(const any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    // A key holding a float or a vector gives false, so the displacement and normal makers below
    // build nothing from plain values.
    return it != map.end() && boost::any_cast<any_map>(&it->second) != nullptr;
}

// The object a sub-map of `type` makes; false for a type no object is made of.
bool make_typed_param(i_scene_cache_t& cache, param_ptr& out, const owner_node_t& owner, const math::affine& mapping,
                      const any_map& map, const any_map& sub, const plexo::ustring& type)
{
    // Media come from the cache's medium table, so equal medium maps yield one shared object,
    // which is then widened to param_ptr.
    plexo::iptr<i_medium_t> medium;
    if (type == sp::_image_texture_)
        cache.make_image_texture(out, owner, mapping, sub);
    else if (type == sp::_env_texture_)
        cache.make_env_texture(out, owner, sub);
    else if (type == sp::_checker_2d_)
        cache.make_checker_2d(out, owner, mapping, sub);
    else if (type == sp::_uv_mapping_)
        cache.make_uv_mapping(out, owner, mapping, sub);
    else if (type == sp::_principled_medium_) {
        cache.get_principled_medium(medium, owner, sub);
        out = medium;
    } else if (type == sp::_uniform_medium_) {
        cache.get_uniform_medium(medium, owner, sub);
        out = medium;
    } else if (type == sp::_vacuum_medium_) {
        cache.get_vacuum_medium(medium);
        out = medium;
    } else if (type == sp::_vertex_displacement_)
        cache.make_vertex_displacement(out, owner, mapping, sub);
    else if (type == sp::_normal_mapping_)
        cache.make_normal_mapping(out, owner, mapping, sub);
    else if (type == sp::_bump_mapping_)
        cache.make_bump_mapping(out, owner, mapping, sub);
    else if (type == sp::_hemi_)
        // The emission parameters lie beside `_emission_` in the side map.
        cache.make_hemi_emission(out, owner, mapping, map);
    else
        return false;
    // true means only that the type was recognised; the maker may still have set out to a "none"
    // object such as the null displacement.
    return true;
}

// One principled entry: the value's object asked for I, else the default asked for I.
template <class I, class Default>
void fill_entry(i_scene_cache_t& cache, const owner_node_t& owner, const math::affine& mapping, const any_map& side,
                const plexo::ustring& key, const plexo::guid_t& iid, plexo::iptr<I>& entry, Default&& fallback)
{
    // Any exception, including cannot_create for an unknown `_type_` or for a key without a
    // fallback, ends here and selects the default.
    param_ptr value;
    try {
        cache.make_param(value, owner, mapping, side, key);
    } catch (...) {
        value = nullptr;
    }
    // A value of the wrong interface (a colour under `_normal_`, say) also falls back. Example: a
    // basecolor image texture whose file cannot be loaded makes make_param throw cannot_create for
    // `_basecolor_`, and the entry becomes the default grey.
    entry = plexo::iptr<I>::query(value, iid);
    if (!entry)
        entry = plexo::iptr<I>::query(fallback(), iid);
}

} // namespace

math::affine side_placement(const any_map& map, const plexo::ustring& scale_key, const plexo::ustring& rotation_key,
                            const plexo::ustring& translation_key)
{
    // Absent keys leave scale (1, 1), rotation 0 and translation (0, 0).
    scenix::math::vec2f scale(1.0f, 1.0f), translation(0.0f, 0.0f);
    float rotation = 0.0f;
    try_get_param(map, scale_key, scale);
    try_get_param(map, rotation_key, rotation);
    try_get_param(map, translation_key, translation);
    return uv_placement(scale[0], scale[1], rotation, translation[0], translation[1]);
}

void scene_cache_t::get_material(plexo::iptr<i_material_t>& out, const owner_node_t& owner,
                                 const plexo::iptr<scenix::i_node_t>& material_node)
{
    // The key copies the node's current parameters, so editing the node in place gives a new entry
    // while the old material stays in the table.
    material_key_t key{material_node, {}};
    // Material nodes are keyed by their material parameters and other nodes by their general
    // parameters; a null node keys with an empty map.
    if (const auto material = plexo::iptr<scenix::i_material_t>::query(material_node, scenix::iid_material)) {
        if (const auto params = material->get_material_params())
            key.params = params->get();
    } else if (material_node) {
        if (const auto params = material_node->get_params())
            key.params = params->get();
    }
    // A hit needs the same node object and a parameter map that compare_any_maps finds equal; it
    // returns the stored material without rebuilding.
    if (const auto it = m_materials.find(key); it != m_materials.end()) {
        out = it->second;
        return;
    }

    // m aliases key.params, so key must not be moved before the last use of m and front below.
    const any_map& m = key.params;
    any_map front;
    try_get_param(m, sp::_front_, front);
    // Displacement shares the front side's mapping, while the medium is built with the identity.
    const math::affine front_mapping = side_mapping(front);

    param_ptr displacement, medium;
    // make_param can throw for an unknown `_type_`; nothing is stored yet, so the table stays
    // unchanged.
    make_param(displacement, owner, front_mapping, m, sp::_displacement_);
    make_param(medium, owner, math::affine::identity(), m, sp::_medium_);
    bool two_sided = false;
    try_get_param(m, sp::_two_sided_, two_sided);

    // The emission and scattering of one side.
    const auto make_side = [&](const any_map& side, const math::affine& mapping,
                               plexo::iptr<i_surface_emission_t>& emission,
                               plexo::iptr<i_surface_scattering_t>& scattering) {
        param_ptr e;
        // A broken emission sub-map falls back to m_null_emission inside make_param; the query
        // below also catches an emission value of the wrong kind.
        make_param(e, owner, mapping, side, sp::_emission_);
        emission = plexo::iptr<i_surface_emission_t>::query(e, iid_surface_emission);
        if (!emission)
            emission = plexo::iptr<i_surface_emission_t>::query(m_null_emission, iid_surface_emission);
        principled_params_t record;
        fill_principled_params(owner, mapping, side, record);
        // Each side gets its own principled record and scattering object, though one material node
        // supplies both.
        principled_t::create(scattering, record);
    };
    plexo::iptr<i_surface_emission_t> front_emission, back_emission;
    plexo::iptr<i_surface_scattering_t> front_scattering, back_scattering;
    make_side(front, front_mapping, front_emission, front_scattering);
    if (two_sided) {
        any_map back;
        try_get_param(m, sp::_back_, back);
        make_side(back, side_mapping(back), back_emission, back_scattering);
    } else {
        back_emission = front_emission;
        back_scattering = front_scattering;
    }

    // Objects of the wrong kind (a colour as displacement, say) count as none.
    auto vertex_displacement = plexo::iptr<i_vertex_displacement_t>::query(displacement, iid_vertex_displacement);
    if (!vertex_displacement)
        vertex_displacement = plexo::iptr<i_vertex_displacement_t>::query(m_null_displacement, iid_vertex_displacement);
    auto volume = plexo::iptr<i_medium_t>::query(medium, iid_medium);
    if (!volume)
        get_vacuum_medium(volume);

    plexo::iptr<i_material_t> material;
    material_t::create(material, front_scattering, back_scattering, vertex_displacement, volume, front_emission,
                       back_emission);
    // Stored under the key that holds the parameter map as it was before building.
    m_materials.emplace(std::move(key), material);
    out = std::move(material);
}

void scene_cache_t::make_param(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                               const any_map& map, const plexo::ustring& key)
{
    // Reset so that a throw below never leaves an earlier value in out.
    out = nullptr;
    float f = 0.0f;
    scenix::math::vec3f v3;
    scenix::math::vec4f v4;
    // Plain values are tried as float, 3-vector, then 4-vector. Example: a float 0.5 becomes the
    // colour (0.5, 0.5, 0.5, 0.5).
    if (try_get_param(map, key, f)) {
        out = colour(float4(f));
        return;
    }
    if (try_get_param(map, key, v3)) {
        // The fourth lane of a stored 3-vector is carried as it is.
        out = colour(float4(v3.v[0], v3.v[1], v3.v[2], v3.v[3]));
        return;
    }
    if (try_get_param(map, key, v4)) {
        out = colour(float4(v4[0], v4[1], v4[2], v4[2]));
        return;
    }
    // known stays true when the build throws, so only a type that is cleanly unrecognised reaches
    // cannot_create.
    bool known = true;
    try {
        // Errors thrown by these reads or while building a recognised type land in the catch
        // below.
        const auto sub = get_param<any_map>(map, key);
        const auto type = get_param<plexo::ustring>(sub, sp::_type_);
        known = make_typed_param(*this, out, owner, default_mapping, map, sub, type);
    } catch (const std::exception&) {
        // Example: a checker whose `_operand_a_` image fails to load gets black for that operand.
        out = fallback_param(default_mapping, map, key);
        return;
    }
    // An unknown kind is the caller's error, not a broken value: no fallback.
    if (!known)
        cannot_create(key);
}

param_ptr scene_cache_t::fallback_param(const math::affine& default_mapping, const any_map& map,
                                        const plexo::ustring& key)
{
    // The type is that of the map holding the key, not of the sub-map that failed.
    plexo::ustring type;
    try_get_param(map, sp::_type_, type);
    if (type == sp::_checker_2d_) {
        if (key == sp::_operand_a_)
            return colour(float4(0.0f));
        if (key == sp::_operand_b_)
            return colour(float4(1.0f));
        if (key == sp::_mapping_)
            return uv_mapping(default_mapping, 0);
    }
    // Only checkers and image textures fall back to the default placement for a broken
    // `_mapping_`; any other kind reaches cannot_create.
    if (type == sp::_image_texture_ && key == sp::_mapping_)
        return uv_mapping(default_mapping, 0);
    // These three keys fall back whatever the holding map's type.
    if (key == sp::_medium_) {
        plexo::iptr<i_medium_t> vacuum;
        get_vacuum_medium(vacuum);
        return vacuum;
    }
    if (key == sp::_displacement_)
        return m_null_displacement;
    if (key == sp::_emission_)
        return m_null_emission;
    // Any other key, `_basecolor_` for example, has no fallback here; fill_entry catches this
    // throw and uses its own default.
    cannot_create(key);
}

void scene_cache_t::fill_principled_params(const owner_node_t& owner, const math::affine& mapping, const any_map& side,
                                           principled_params_t& r)
{
    // The helpers return factories rather than objects, so fill_entry builds a default only when
    // an entry falls back.
    const auto grey = [](float r, float g, float b, float a) { return [=] { return colour(float4(r, g, b, a)); }; };
    const auto value = [](float v) { return [=] { return scalar(v); }; };
    const auto flat = [this] { return m_null_displacement; };
    // Every entry shares the side's owner and mapping; each reads its own key from the side map.
    const auto entry = [&](const plexo::ustring& key, const plexo::guid_t& iid, auto& field, auto&& fallback) {
        fill_entry(*this, owner, mapping, side, key, iid, field, fallback);
    };
    // Both normal entries fall back to the null displacement, queried for the normal-displacement
    // interface.
    entry(sp::_normal_, iid_normal_displacement, r.normal, flat);
    entry(sp::_basecolor_, iid_surface_spectrum, r.basecolor, grey(0.7f, 0.7f, 0.7f, 0.7f));
    entry(sp::_subsurface_, iid_surface_numeric, r.subsurface, value(0.0f));
    entry(sp::_subsurface_radius_, iid_surface_numeric, r.subsurface_radius, value(0.2f));
    entry(sp::_subsurface_color_, iid_surface_spectrum, r.subsurface_color, grey(0.8f, 0.3f, 0.2f, 0.2f));
    entry(sp::_metallic_, iid_surface_numeric, r.metallic, value(0.0f));
    entry(sp::_specular_, iid_surface_numeric, r.specular, value(0.5f));
    entry(sp::_specular_tint_, iid_surface_numeric, r.specular_tint, value(0.0f));
    entry(sp::_roughness_, iid_surface_numeric, r.roughness, value(0.5f));
    entry(sp::_anisotropy_, iid_surface_numeric, r.anisotropy, value(0.0f));
    entry(sp::_anisotropy_rotation_, iid_surface_numeric, r.anisotropy_rotation, value(0.0f));
    entry(sp::_sheen_, iid_surface_numeric, r.sheen, value(0.0f));
    entry(sp::_sheen_tint_, iid_surface_numeric, r.sheen_tint, value(0.0f));
    entry(sp::_clearcoat_, iid_surface_numeric, r.clearcoat, value(0.0f));
    entry(sp::_clearcoat_roughness_, iid_surface_numeric, r.clearcoat_roughness, value(0.03f));
    entry(sp::_clearcoat_normal_, iid_normal_displacement, r.clearcoat_normal, flat);
    entry(sp::_opacity_, iid_surface_numeric, r.opacity, value(1.0f));
    entry(sp::_mask_, iid_surface_numeric, r.mask, value(1.0f));
    entry(sp::_mask_threshold_, iid_surface_numeric, r.mask_threshold, value(0.1f));
    entry(sp::_transmission_roughness_, iid_surface_numeric, r.transmission_roughness, value(0.0f));
}

void scene_cache_t::make_texture_over(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                      const any_map& map, image_getter get)
{
    // The tint comes from the texture map itself and does not depend on its image.
    const float4 tint = texture_tint(map);
    param_ptr mapping;
    // A broken `_mapping_` falls back to the default placement only when this map's `_type_` is an
    // image texture or a checker.
    make_param(mapping, owner, default_mapping, map, sp::_mapping_);
    plexo::iptr<i_image_t> image;
    (this->*get)(image, owner, map);
    plexo::iptr<i_param_t> texture;
    image_texture_t::create(texture, image, tint, mapping);
    out = std::move(texture);
}

void scene_cache_t::make_image_texture(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                       const any_map& map)
{
    make_texture_over(out, owner, default_mapping, map, &scene_cache_t::get_image);
}

void scene_cache_t::make_bump_texture(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                      const any_map& map)
{
    make_texture_over(out, owner, default_mapping, map, &scene_cache_t::get_bump_image);
}

void scene_cache_t::make_env_texture(param_ptr& out, const owner_node_t& owner, const any_map& map)
{
    // Environment textures take no uv mapping and use the plain image table, so they share
    // pictures with image textures of the same path.
    const float4 tint = texture_tint(map);
    plexo::iptr<i_image_t> image;
    get_image(image, owner, map);
    plexo::iptr<i_param_t> texture;
    env_texture_t::create(texture, image, tint);
    out = std::move(texture);
}

void scene_cache_t::make_checker_2d(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                    const any_map& map)
{
    param_ptr mapping, a, b;
    // The mapping takes the caller's default, but both operands are built with the identity, so a
    // texture operand with a broken mapping falls back to the identity placement.
    make_param(mapping, owner, default_mapping, map, sp::_mapping_);
    make_param(b, owner, math::affine::identity(), map, sp::_operand_b_);
    make_param(a, owner, math::affine::identity(), map, sp::_operand_a_);
    plexo::iptr<i_param_t> checker;
    checker_2d_t::create(checker, a, b, mapping);
    out = std::move(checker);
}

void scene_cache_t::make_uv_mapping(param_ptr& out, const owner_node_t&, const math::affine& default_mapping,
                                    const any_map& map)
{
    int index = 0;
    // index stays 0 when `_uv_index_` is absent.
    try_get_param(map, sp::_uv_index_, index);
    const math::affine placement = side_placement(map, sp::_uv_scale_, sp::_uv_rotation_, sp::_uv_translation_);
    // Coordinates pass through default_mapping first and then through this map's placement.
    out = uv_mapping(compose(placement, default_mapping), index);
}

template <class Make>
void scene_cache_t::cached_medium(plexo::iptr<i_medium_t>& out, const any_map& map, Make&& make)
{
    // Keyed by the whole parameter map: any differing entry, even one the maker ignores, gives a
    // separate medium.
    if (const auto it = m_media.find(map); it != m_media.end()) {
        out = it->second;
        return;
    }
    // make runs only on a miss, and its result is stored before it is returned.
    plexo::iptr<i_medium_t> medium = make();
    m_media.emplace(map, medium);
    out = std::move(medium);
}

void scene_cache_t::get_principled_medium(plexo::iptr<i_medium_t>& out, const owner_node_t&, const any_map& map)
{
    cached_medium(out, map, [&] {
        // Absent keys leave precedence 1 and index of refraction 1.
        int precedence = 1;
        float ior = 1.0f;
        try_get_param(map, sp::_precedence_, precedence);
        try_get_param(map, sp::_ior_, ior);
        return dielectric_t::create(precedence, ior);
    });
}

void scene_cache_t::get_uniform_medium(plexo::iptr<i_medium_t>& out, const owner_node_t&, const any_map& map)
{
    cached_medium(out, map, [&] {
        int precedence = 1;
        // Absent keys leave precedence 1, ior 1, both coefficients (1, 1, 1) and a phase
        // coefficient of 0.5.
        float ior = 1.0f, g = 0.5f;
        scenix::math::vec3f sigma_a(1.0f, 1.0f, 1.0f), sigma_s(1.0f, 1.0f, 1.0f);
        try_get_param(map, sp::_precedence_, precedence);
        try_get_param(map, sp::_ior_, ior);
        try_get_param(map, sp::_sigma_a_, sigma_a);
        try_get_param(map, sp::_sigma_s_, sigma_s);
        try_get_param(map, sp::_hg_coefficient_, g);
        return uniform_medium_t::create(precedence, ior, rgb_spec(sigma_a[0], sigma_a[1], sigma_a[2]),
                                        rgb_spec(sigma_s[0], sigma_s[1], sigma_s[2]), g);
    });
}

void scene_cache_t::get_vacuum_medium(plexo::iptr<i_medium_t>& out)
{
    // Keyed by the map make_vacuum_medium(0) returns, so every call after the first returns the
    // stored vacuum.
    cached_medium(out, scenix::make_vacuum_medium(0), [] { return vacuum_t::create(0); });
}

void scene_cache_t::make_vertex_displacement(param_ptr& out, const owner_node_t& owner,
                                             const math::affine& default_mapping, const any_map& map)
{
    // Starts as none, so each early return and each value of the wrong kind gives no displacement.
    out = m_null_displacement;
    // A plain float or vector under `_displacement_` is not a height field here and gives none.
    if (!holds_map(map, sp::_displacement_))
        return;
    param_ptr value;
    make_param(value, owner, default_mapping, map, sp::_displacement_);
    // Only a value exposing the 2D numeric interface drives displacement; an unknown `_type_`
    // under the key still throws from make_param.
    if (const auto height = plexo::iptr<i_2d_numeric_t>::query(value, iid_2d_numeric))
        out = displacement_mapping_t::create(height);
}

void scene_cache_t::make_normal_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                        const any_map& map)
{
    out = m_null_displacement;
    if (!holds_map(map, sp::_normal_))
        return;
    param_ptr value;
    // The sub-map goes through make_param, so its `_type_` decides what it becomes; bump mapping
    // below bypasses that.
    make_param(value, owner, default_mapping, map, sp::_normal_);
    if (const auto normal = plexo::iptr<i_surface_normal_t>::query(value, iid_surface_normal))
        out = normal_mapping_t::create(normal);
}

void scene_cache_t::make_bump_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                      const any_map& map)
{
    out = m_null_displacement;
    any_map heights;
    if (!try_get_param(map, sp::_normal_, heights))
        return;
    param_ptr value;
    // The height map goes straight to make_bump_texture without its `_type_` being read; its
    // picture becomes a normal map in the bump table under the same path.
    make_bump_texture(value, owner, default_mapping, heights);
    if (const auto normal = plexo::iptr<i_surface_normal_t>::query(value, iid_surface_normal))
        out = normal_mapping_t::create(normal);
}

void scene_cache_t::make_hemi_emission(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                       const any_map& side)
{
    out = m_null_emission;
    param_ptr power_value, colour_value, mask_value, threshold_value;
    // Power is built with the identity mapping, while colour, mask and threshold use the side's
    // default mapping.
    make_param(power_value, owner, math::affine::identity(), side, sp::_emission_power_);
    // A power that has no average (a mapping or a medium, say) emits nothing.
    const auto power = plexo::iptr<i_2d_spectrum_t>::query(power_value, iid_2d_spectrum);
    // Checked before the other entries are built, so a zero power loads no images; a float power
    // of 0 becomes the colour (0, 0, 0, 0) and emits nothing.
    if (!power || power->mean() == 0.0f)
        return;
    make_param(colour_value, owner, default_mapping, side, sp::_emission_color_);
    // A colour that is not a 2D spectrum skips this check and is judged by the surface-spectrum
    // query below.
    if (const auto c = plexo::iptr<i_2d_spectrum_t>::query(colour_value, iid_2d_spectrum); c && c->mean() == 0.0f)
        return;
    make_param(mask_value, owner, default_mapping, side, sp::_mask_);
    make_param(threshold_value, owner, default_mapping, side, sp::_mask_threshold_);
    const auto colour = plexo::iptr<i_surface_spectrum_t>::query(colour_value, iid_surface_spectrum);
    const auto mask = plexo::iptr<i_surface_numeric_t>::query(mask_value, iid_surface_numeric);
    const auto threshold = plexo::iptr<i_surface_numeric_t>::query(threshold_value, iid_surface_numeric);
    // These three have no defaults and throw; the throw is caught by the make_param call for
    // `_emission_`, whose fallback is m_null_emission, so the side emits nothing.
    if (!colour)
        cannot_create(sp::_emission_color_);
    if (!mask)
        cannot_create(sp::_mask_);
    if (!threshold)
        cannot_create(sp::_mask_threshold_);
    out = hemi_emission_t::create(power, colour, mask, threshold);
}

} // namespace VORTA_NS
