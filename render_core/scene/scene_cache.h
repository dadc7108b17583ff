#pragma once

// The render scene's cache of render objects made from scene-graph nodes.
//
// Keys and lifetimes: shapes by (tessellation, displacement, geometry) and shape groups by
// their shapes' key set; materials by the material node and its parameter map (a node
// whose parameters were edited is a new key); images and normal maps by `_file_path_`;
// media by their whole parameter map. Every table holds one reference to what it stores;
// a cached object is never replaced while present. `prune` drops groups, materials and
// images that nobody but the cache holds; shapes and media stay until the cache goes.
// Textures, mappings, emission, displacement, cameras, lights and shape instances are
// made anew on every call and live as long as their holders.

#include "vorta_ns.h"

#include "base/i_param.h"
#include "params/compare_any_maps.h"
#include "scene/i_scene_cache.h"

#include "scenix/jpeg.h"
#include "scenix/scenix.h"

#include <map>
#include <mutex>

namespace VORTA_NS {

class scene_cache_t final : public i_scene_cache_t {
public:
    static void create(plexo::iptr<i_scene_cache_t>& out, const plexo::iptr<i_device_t>& device,
                       const plexo::iptr<scenix::i_scenix_t>& graph);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return m_count.increment(); }
    long release() override;

    void get_material(plexo::iptr<i_material_t>& out, const owner_node_t& owner,
                      const plexo::iptr<scenix::i_node_t>& material_node) override;
    void make_param(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping, const any_map& map,
                    const plexo::ustring& key) override;
    void get_shape_group(plexo::iptr<i_shape_group_t>& out, const shape_key_set& key, const geometry_list& geometries,
                         const material_list& materials, const std::vector<float>& tessellations) override;
    void make_shape_instance(plexo::iptr<i_instance_t>& out, const path_node_list& path_nodes,
                             const plexo::iptr<i_shape_group_t>& group, const plexo::iptr<i_transform_t>& transform,
                             const material_list& materials, const flag_list& flags) override;
    void make_camera(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                     const i_any_map_ptr_t& params, const plexo::iptr<i_transform_t>& transform) override;
    void make_light(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                    const i_any_map_ptr_t& params, const plexo::iptr<i_transform_t>& transform) override;
    void get_image(plexo::iptr<i_image_t>& out, const owner_node_t& owner, const any_map& image) override;
    void get_vacuum_medium(plexo::iptr<i_medium_t>& out) override;
    void prune() override;
    std::uint64_t image_memory() override;
    std::uint64_t shape_memory() override;
    const plexo::iptr<i_device_t>& get_device() override { return m_device; }
    void get_mesh(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& mesh_node,
                  const plexo::iptr<plexo::i_unknown_t>& filter_source,
                  const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation) override;
    void get_hair(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& hair_node,
                  const plexo::iptr<plexo::i_unknown_t>& filter_source) override;
    void get_procedural_hair(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& hair_node,
                             const plexo::iptr<plexo::i_unknown_t>& filter_source) override;
    void get_bump_image(plexo::iptr<i_image_t>& out, const owner_node_t& owner, const any_map& image) override;
    void make_image_texture(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                            const any_map& map) override;
    void make_bump_texture(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                           const any_map& map) override;
    void make_env_texture(param_ptr& out, const owner_node_t& owner, const any_map& map) override;
    void make_checker_2d(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                         const any_map& map) override;
    void make_uv_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                         const any_map& map) override;
    void get_principled_medium(plexo::iptr<i_medium_t>& out, const owner_node_t& owner, const any_map& map) override;
    void get_uniform_medium(plexo::iptr<i_medium_t>& out, const owner_node_t& owner, const any_map& map) override;
    void make_vertex_displacement(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                                  const any_map& map) override;
    void make_normal_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                             const any_map& map) override;
    void make_bump_mapping(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                           const any_map& map) override;
    void make_hemi_emission(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                            const any_map& side) override;
    void fill_principled_params(const owner_node_t& owner, const math::affine& default_mapping, const any_map& side,
                                principled_params_t& record) override;
    void create_image(boost::shared_ptr<gilext::any_tiled_image_t>& out, const owner_node_t& owner,
                      const any_map& image) override;

    // Table sizes, for inspection.
    std::size_t shape_count() const noexcept { return m_shapes.size(); }
    std::size_t shape_group_count() const noexcept { return m_shape_groups.size(); }
    std::size_t material_count() const noexcept { return m_materials.size(); }
    std::size_t medium_count() const noexcept { return m_media.size(); }
    std::size_t image_count();

private:
    using image_getter = void (scene_cache_t::*)(plexo::iptr<i_image_t>&, const owner_node_t&, const any_map&);
    // An image texture with the map's tint and mapping over the image `get` finds for it.
    void make_texture_over(param_ptr& out, const owner_node_t& owner, const math::affine& default_mapping,
                           const any_map& map, image_getter get);

    // A material's key: the node object and the parameter map it had when the material was
    // made, so an edit that keeps the node object still makes a new material.
    struct material_key_t {
        plexo::iptr<scenix::i_node_t> node;
        any_map params;
    };
    struct material_key_less {
        bool operator()(const material_key_t& a, const material_key_t& b) const
        {
            if (a.node.get() != b.node.get())
                return a.node.get() < b.node.get();
            return compare_any_maps(a.params, b.params) < 0;
        }
    };
    using image_table = std::map<plexo::ustring, plexo::iptr<i_image_t>>;

    scene_cache_t(const plexo::iptr<i_device_t>& device, const plexo::iptr<scenix::i_scenix_t>& graph);
    ~scene_cache_t() override = default;

    plexo::iptr<i_shape_t> make_shape(const plexo::iptr<scenix::i_geometry_t>& geometry,
                                      const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);
    // The object a principled entry or emission falls back to when the value gives none.
    param_ptr fallback_param(const math::affine& default_mapping, const any_map& map, const plexo::ustring& key);
    // The cached medium of `map`, made by `make` on a miss.
    template <class Make>
    void cached_medium(plexo::iptr<i_medium_t>& out, const any_map& map, Make&& make);
    // The table entry of `path`, made from the picture by `finish` on a miss.
    template <class Finish>
    void cached_image(image_table& table, plexo::iptr<i_image_t>& out, const owner_node_t& owner, const any_map& image,
                      Finish&& finish);
    void load_image_file(boost::shared_ptr<gilext::any_tiled_image_t>& out, const owner_node_t& owner,
                         const plexo::ustring& path);

    plexo::iptr<i_device_t> m_device;
    plexo::iptr<scenix::i_scenix_t> m_graph;
    std::map<shape_key_t, plexo::iptr<i_shape_t>> m_shapes;
    std::map<shape_key_set, plexo::iptr<i_shape_group_t>> m_shape_groups;
    std::map<material_key_t, plexo::iptr<i_material_t>, material_key_less> m_materials;
    plexo::iptr<i_param_t> m_null_displacement;
    plexo::iptr<i_param_t> m_null_emission;
    std::mutex m_image_mutex; // guards the two image tables (the scene's image-level query)
    image_table m_images;
    image_table m_bump_images;
    std::map<any_map, plexo::iptr<i_medium_t>, any_map_less> m_media;
    plexo::ref_count_t m_count;
};

// A tiled 8-bit image of decoded JPEG pixels: rgb8 from three or more channels (the first
// three of each pixel), gray8 from one or two (the first). Throws std::runtime_error when
// the size or the pixel count does not match the channel count.
boost::shared_ptr<gilext::any_tiled_image_t> tiled_image_of_decoded(const scenix::jpeg_image_t& decoded);

// The uv placement of a side map or a uv mapping, read from the three given keys.
math::affine side_placement(const any_map& map, const plexo::ustring& scale_key, const plexo::ustring& rotation_key,
                            const plexo::ustring& translation_key);

} // namespace VORTA_NS
