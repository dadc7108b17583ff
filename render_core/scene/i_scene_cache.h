#pragma once

// The scene cache as the render scene reaches it: the translation of scene-graph nodes
// and parameter maps into render objects, keeping the expensive ones (shapes, groups,
// materials, media, images) so that an update after an edit rebuilds only what changed.
//
// Every out argument receives a new reference or stays empty. The owner is the
// scene-graph node on whose behalf an object is made; only image loading reads it (the
// embedded images of an asset node). A default mapping is the uv placement a texture gets
// when its parameters name none.
//
// The cache is called by one thread at a time (the scene update, under the renderer's
// exclusive lock); only its image tables are locked, for the scene's image-level query.

#include "vorta_ns.h"

#include "base/i_device.h"
#include "base/i_instance.h"
#include "base/i_material.h"
#include "base/i_medium.h"
#include "bsdf/principled_params.h"
#include "images/i_image.h"
#include "math/affine.h"
#include "params/param_access.h"
#include "scene/i_shape_group.h"
#include "scene/scene_cache_keys.h"
#include "shapes/i_shape.h"

#include "imaging/tiled_image.h"
#include "plexo/unknown.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace scenix {
class path_node_t;
}

namespace VORTA_NS {

using owner_node_t = plexo::iptr<plexo::i_unknown_t>;
using param_ptr = plexo::iptr<plexo::i_unknown_t>;

struct i_scene_cache_t : plexo::i_unknown_t {
    // The material of a material node, cached by the node and its parameter map.
    virtual void get_material(plexo::iptr<i_material_t>& out, const owner_node_t& owner,
                              const plexo::iptr<scenix::i_node_t>& material_node) = 0;
    // The render object for the value of `key` in `map`: a colour for numbers and vectors,
    // a texture, mapping, medium, displacement or emission for a sub-map by its `_type_`.
    virtual void make_param(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                            const any_map& map, const plexo::ustring& key) = 0;
    // The built shape group of a geometry set, shape i from geometry i with tessellation i
    // and material i's displacement; cached by `key`.
    virtual void get_shape_group(plexo::iptr<i_shape_group_t>& out, const shape_key_set& key,
                                 const geometry_list& geometries, const material_list& materials,
                                 const std::vector<float>& tessellations) = 0;
    // A new, built shape instance (not cached).
    virtual void make_shape_instance(plexo::iptr<i_instance_t>& out, const path_node_list& path_nodes,
                                     const plexo::iptr<i_shape_group_t>& group,
                                     const plexo::iptr<i_transform_t>& transform, const material_list& materials,
                                     const flag_list& flags) = 0;
    // The camera of a camera node (`_perspective_`); empty for another type.
    virtual void make_camera(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                             const i_any_map_ptr_t& params, const plexo::iptr<i_transform_t>& transform) = 0;
    // The light of a light node: a point light (`_point_`), an image environment (`_hdri_`;
    // the null environment when it cannot be made), empty for another type.
    virtual void make_light(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                            const i_any_map_ptr_t& params, const plexo::iptr<i_transform_t>& transform) = 0;
    // The image of an image map, cached by its `_file_path_`.
    virtual void get_image(plexo::iptr<i_image_t>& out, const owner_node_t& owner, const any_map& image) = 0;
    // The vacuum of precedence 0, cached.
    virtual void get_vacuum_medium(plexo::iptr<i_medium_t>& out) = 0;
    // Drops the groups, materials and images that only the cache still holds.
    virtual void prune() = 0;
    virtual std::uint64_t image_memory() = 0;
    virtual std::uint64_t shape_memory() = 0;
    virtual const plexo::iptr<i_device_t>& get_device() = 0;
    virtual void get_mesh(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& mesh_node,
                          const plexo::iptr<plexo::i_unknown_t>& filter_source,
                          const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation) = 0;
    virtual void get_hair(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& hair_node,
                          const plexo::iptr<plexo::i_unknown_t>& filter_source) = 0;
    virtual void get_procedural_hair(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& hair_node,
                                     const plexo::iptr<plexo::i_unknown_t>& filter_source) = 0;
    // The normal map of a height image, cached by `_file_path_` apart from the images.
    virtual void get_bump_image(plexo::iptr<i_image_t>& out, const owner_node_t& owner, const any_map& image) = 0;
    virtual void make_image_texture(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                    const any_map& map) = 0;
    virtual void make_bump_texture(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                   const any_map& map) = 0;
    virtual void make_env_texture(param_ptr& out, const owner_node_t& owner, const any_map& map) = 0;
    virtual void make_checker_2d(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                 const any_map& map) = 0;
    virtual void make_uv_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                 const any_map& map) = 0;
    virtual void get_principled_medium(plexo::iptr<i_medium_t>& out, const owner_node_t& owner, const any_map& map) = 0;
    virtual void get_uniform_medium(plexo::iptr<i_medium_t>& out, const owner_node_t& owner, const any_map& map) = 0;
    virtual void make_vertex_displacement(param_ptr& out, const owner_node_t& owner,
                                          const math::affine& default_mapping, const any_map& map) = 0;
    virtual void make_normal_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                     const any_map& map) = 0;
    virtual void make_bump_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                   const any_map& map) = 0;
    virtual void make_hemi_emission(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                    const any_map& side) = 0;
    // Fills all 20 entries of a principled surface's parameters, defaults where the side
    // map gives nothing usable.
    virtual void fill_principled_params(const owner_node_t& owner, const math::affine& default_mapping,
                                        const any_map& side, principled_params_t& record) = 0;
    // The picture an image map names: embedded JPEG data, an asset's embedded image, or a
    // file; empty when none can be read.
    virtual void create_image(boost::shared_ptr<gilext::any_tiled_image_t>& out, const owner_node_t& owner,
                              const any_map& image) = 0;
};

} // namespace VORTA_NS
