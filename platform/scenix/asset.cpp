/*
 * Builds asset nodes from one component class, asset_node_t, which answers as node, asset, asset
 * node and transform; flags decide which optional asset identities it also answers. Every public
 * create function ends in that class. create_asset gathers the item lists into one name map and
 * calls create_asset_node, create_asset_group makes an item-less group, and create_asset_path_node
 * builds the asset from parameters made by a graph and wraps it in a path node of that graph. No
 * member changes after construction, so each getter returns what the constructor received.
 */
#include "scenix/asset.h"

#include "component.h"

namespace scenix {

namespace {

// get_params and get_asset_params both return this one map, so a null argument is replaced here by
// a map from make_uany_map instead of being handed out.
map_ptr or_empty(map_ptr params) { return params ? params : plexo::make_uany_map(); }

// An asset placed by a matrix of its own: a transform node, an asset and the asset node of
// its content at once.
class asset_node_t final : public detail::component_t<i_node_t, i_asset_t, i_asset_node_t, i_transform_t> {
public:
    asset_node_t(map_ptr params, bool group, bool camera, bool light, std::map<path_t, plexo::iptr<i_node_t>> nodes,
                 std::map<plexo::ustring, plexo::iptr<i_node_t>> items, const matrix_t& matrix, bool model, bool asset_group)
        : m_params(or_empty(std::move(params))), m_nodes(std::move(nodes)), m_items(std::move(items)), m_matrix(matrix), m_group(group),
          m_camera(camera), m_light(light), m_model(model), m_asset_group(asset_group)
    {
    }

    map_ptr get_params() const override { return m_params; }
    int skip_on_placement() const override { return 0; }

    map_ptr get_asset_params() const override { return m_params; }
    plexo::iptr<i_node_t> find_item(const plexo::ustring& name) const override
    {
        const auto it = m_items.find(name);
        return it == m_items.end() ? nullptr : it->second;
    }
    const std::map<plexo::ustring, plexo::iptr<i_node_t>>& get_items() const override { return m_items; }
    const std::map<path_t, plexo::iptr<i_node_t>>& get_nodes() const override { return m_nodes; }
    // create_asset always passes model as false, so the assets it makes are secondary; only
    // create_asset_node with model true makes a primary one.
    bool is_secondary() const override { return !m_model; }

    // The node is its own asset; const_cast is needed because the getter is const.
    plexo::iptr<i_asset_t> get_asset() const override { return plexo::iptr<i_asset_t>(const_cast<asset_node_t*>(this)); }

    bool is_geometry_group() const override { return m_group; }
    bool is_camera_holder() const override { return m_camera; }
    bool is_light_holder() const override { return m_light; }
    matrix_t get_matrix() const override { return m_matrix; }

private:
    void* find_interface(const plexo::guid_t& iid) override
    {
        if (iid == iid_node)
            return as<i_node_t>();
        // iid_model_asset and iid_asset_group give the same i_asset_t pointer as iid_asset, but
        // only when the matching flag is set; otherwise the query yields null.
        if (iid == iid_asset || (iid == iid_model_asset && m_model) || (iid == iid_asset_group && m_asset_group))
            return as<i_asset_t>();
        if (iid == iid_asset_node)
            return as<i_asset_node_t>();
        if (iid == iid_transform)
            return as<i_transform_t>();
        return nullptr;
    }

    map_ptr m_params;
    std::map<path_t, plexo::iptr<i_node_t>> m_nodes;
    std::map<plexo::ustring, plexo::iptr<i_node_t>> m_items;
    matrix_t m_matrix;
    bool m_group, m_camera, m_light, m_model, m_asset_group;
};

void add_list(std::map<plexo::ustring, plexo::iptr<i_node_t>>& items, const char* kind, const node_list_t& list)
{
    // Null entries are skipped but still use up their index, so names follow positions: a list
    // {m0, null, m2} of materials yields "material-0" and "material-2".
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i])
            items.emplace(plexo::ustring(std::string(kind) + "-" + std::to_string(i)), list[i]);
}

} // namespace

plexo::iptr<i_node_t> create_asset_node(map_ptr params, unsigned geometry_group, unsigned camera_holder, unsigned light_holder,
                                        std::map<path_t, plexo::iptr<i_node_t>> nodes, std::map<plexo::ustring, plexo::iptr<i_node_t>> items,
                                        const matrix_t& matrix, bool model)
{
    // Any non-zero count sets the holder flag, and the asset-group flag is always false here.
    return plexo::iptr<i_node_t>(static_cast<i_node_t*>(new asset_node_t(std::move(params), geometry_group != 0, camera_holder != 0,
                                                                         light_holder != 0, std::move(nodes), std::move(items), matrix,
                                                                         model, false)));
}

plexo::iptr<i_node_t> create_asset(map_ptr params, unsigned geometry_group, unsigned camera_holder, unsigned light_holder,
                                   std::map<path_t, plexo::iptr<i_node_t>> nodes, const node_list_t& animations, const node_list_t& materials,
                                   const node_list_t& textures, const node_list_t& lights, const node_list_t& cameras, const matrix_t& matrix)
{
    std::map<plexo::ustring, plexo::iptr<i_node_t>> items;
    add_list(items, "animation", animations);
    add_list(items, "material", materials);
    add_list(items, "texture", textures);
    add_list(items, "light", lights);
    add_list(items, "camera", cameras);
    return create_asset_node(std::move(params), geometry_group, camera_holder, light_holder, std::move(nodes), std::move(items), matrix, false);
}

plexo::iptr<i_node_t> create_asset_group(map_ptr params, const matrix_t& matrix)
{
    // A group has no nodes or items and no holder flags, and only it answers iid_asset_group.
    return plexo::iptr<i_node_t>(
        static_cast<i_node_t*>(new asset_node_t(std::move(params), false, false, false, {}, {}, matrix, false, true)));
}

path_node_ptr create_asset_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path, const any_map& params, unsigned geometry_group,
                                     unsigned camera_holder, unsigned light_holder, std::map<path_t, plexo::iptr<i_node_t>> nodes,
                                     const node_list_t& animations, const node_list_t& materials, const node_list_t& textures,
                                     const node_list_t& lights, const node_list_t& cameras, const matrix_t& matrix)
{
    // The asset's parameters come from the graph's make_params, and the path node gets a separate
    // empty map made the same way.
    const auto node = create_asset(graph->make_params(params), geometry_group, camera_holder, light_holder, std::move(nodes), animations,
                                   materials, textures, lights, cameras, matrix);
    return graph->make_path_node(path, node, graph->make_params({}), nullptr, nullptr);
}

} // namespace scenix
