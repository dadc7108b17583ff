/*
 * Provides the concrete scene nodes behind the create_* factories; each class pairs a parameter
 * map with the interfaces its kind answers. node_t keeps the map (an empty one when given null)
 * and answers iid_node itself, passing every other id to find_kind. geometry_node_t answers
 * iid_geometry and iid_geometry_instance itself and passes the rest to find_geometry_kind, so each
 * concrete class names only its own ids. Geometry classes compute their bounds once, in the
 * constructor. The factories allocate a node and return it wrapped as the interface the caller
 * asked for.
 */
#include "scenix/node.h"

#include "component.h"
#include "scenix/camera_framing.h"
#include "scenix/params.h"
#include "surface_sampler.h"
#include "scenix/transform_params.h"

#include <cmath>
#include <stdexcept>

namespace scenix {

namespace {

using detail::component_t;

// Every node therefore holds a map, so the parameter readers below dereference m_params without
// checking it.
map_ptr or_empty(map_ptr params) { return params ? params : plexo::make_uany_map(); }

// The i_node_t part every node shares: its parameter map object.
template <class... Kinds>
class node_t : public component_t<i_node_t, Kinds...> {
public:
    explicit node_t(map_ptr params) : m_params(or_empty(std::move(params))) {}
    map_ptr get_params() const override { return m_params; }
    // No class in this file overrides this, so every node here returns 0.
    int skip_on_placement() const override { return 0; }

protected:
    // Every kind answers iid_node. Any other id goes to find_kind, which returns null for an id
    // that the class does not answer.
    void* find_interface(const plexo::guid_t& iid) override
    {
        // `this->template` is needed because as<> lives in a base class that depends on the
        // template parameters.
        if (iid == iid_node)
            return this->template as<i_node_t>();
        return find_kind(iid);
    }
    virtual void* find_kind(const plexo::guid_t& iid) = 0;

    map_ptr m_params;
};

class group_node_t final : public node_t<> {
public:
    using node_t::node_t;

private:
    // A group answers nothing beyond i_node_t.
    void* find_kind(const plexo::guid_t&) override { return nullptr; }
};

class transform_node_t final : public node_t<i_transform_t> {
public:
    // The three flags are stored as given. The matrix is evaluated once, at time 0, from the map,
    // and get_matrix returns that stored value.
    transform_node_t(map_ptr params, bool g, bool c, bool l)
        : node_t(std::move(params)), m_group(g), m_camera(c), m_light(l), m_matrix(transform_matrix(m_params->get(), 0.f))
    {
    }
    bool is_geometry_group() const override { return m_group; }
    bool is_camera_holder() const override { return m_camera; }
    bool is_light_holder() const override { return m_light; }
    matrix_t get_matrix() const override { return m_matrix; }

private:
    void* find_kind(const plexo::guid_t& iid) override { return iid == iid_transform ? as<i_transform_t>() : nullptr; }
    bool m_group, m_camera, m_light;
    matrix_t m_matrix;
};

// A camera; one that came with an asset (an imported model's) also answers iid_asset_node,
// which is how the program tells the cameras it must not change from its own.
class camera_node_t final : public node_t<i_camera_t, i_asset_node_t> {
public:
    camera_node_t(map_ptr params, plexo::iptr<i_asset_t> asset) : node_t(std::move(params)), m_asset(std::move(asset)) {}
    // The camera parameters are the node's own map.
    map_ptr get_camera_params() const override { return m_params; }
    bool frame(float time, const std::vector<math::vec3f>& corners, const any_map& params, math::vec3f& eye, math::vec3f& target,
               math::vec3f& up) const override
    {
        // This calls frame_view with the caller's `params`; the node's own map is not passed.
        return frame_view(time, corners, params, eye, target, up);
    }
    plexo::iptr<i_asset_t> get_asset() const override { return m_asset; }

private:
    void* find_kind(const plexo::guid_t& iid) override
    {
        if (iid == iid_camera)
            return as<i_camera_t>();
        // A camera without an asset does not answer iid_asset_node, even though the class derives
        // from i_asset_node_t.
        if (iid == iid_asset_node && m_asset)
            return as<i_asset_node_t>();
        return nullptr;
    }
    plexo::iptr<i_asset_t> m_asset;
};

class light_node_t final : public node_t<i_light_t> {
public:
    using node_t::node_t;
    map_ptr get_light_params() const override { return m_params; }

private:
    void* find_kind(const plexo::guid_t& iid) override { return iid == iid_light ? as<i_light_t>() : nullptr; }
};

class material_node_t final : public node_t<i_material_t> {
public:
    using node_t::node_t;
    map_ptr get_material_params() const override { return m_params; }

private:
    void* find_kind(const plexo::guid_t& iid) override { return iid == iid_material ? as<i_material_t>() : nullptr; }
};

class item_node_t final : public node_t<> {
public:
    using node_t::node_t;

private:
    // An item answers iid_image with its i_node_t interface; it has no interface of its own.
    void* find_kind(const plexo::guid_t& iid) override { return iid == iid_image ? as<i_node_t>() : nullptr; }
};

class geometry_instance_node_t final : public node_t<i_geometry_instance_t, i_asset_node_t> {
public:
    // The geometry, material and asset are stored as given; get_default_material returns the
    // material, null included.
    geometry_instance_node_t(map_ptr params, plexo::iptr<i_geometry_t> geometry, map_ptr material, plexo::iptr<i_asset_t> asset)
        : node_t(std::move(params)), m_geometry(std::move(geometry)), m_material(std::move(material)), m_asset(std::move(asset))
    {
    }
    plexo::iptr<i_geometry_t> get_geometry() const override { return m_geometry; }
    map_ptr get_default_material() const override { return m_material; }
    plexo::iptr<i_asset_t> get_asset() const override { return m_asset; }

private:
    void* find_kind(const plexo::guid_t& iid) override
    {
        if (iid == iid_geometry_instance)
            return as<i_geometry_instance_t>();
        // As with cameras, only an instance that holds an asset answers iid_asset_node.
        if (iid == iid_asset_node && m_asset)
            return as<i_asset_node_t>();
        return nullptr;
    }
    plexo::iptr<i_geometry_t> m_geometry;
    map_ptr m_material;
    plexo::iptr<i_asset_t> m_asset;
};

class unresolved_ref_node_t final : public node_t<i_unresolved_ref_t> {
public:
    using node_t::node_t;
    map_ptr get_reference_params() const override { return m_params; }

private:
    void* find_kind(const plexo::guid_t& iid) override { return iid == iid_unresolved_ref ? as<i_unresolved_ref_t>() : nullptr; }
};

class multi_geometry_instance_node_t final : public node_t<i_multi_geometry_instance_t> {
public:
    multi_geometry_instance_node_t(map_ptr params, std::vector<plexo::iptr<i_geometry_t>> geometries, std::vector<map_ptr> materials)
        : node_t(std::move(params)), m_geometries(std::move(geometries)), m_materials(std::move(materials))
    {
        // Fewer materials than geometries is allowed. The list is padded with null maps to one per
        // geometry, so 3 geometries and 1 material give {m, null, null}.
        if (m_materials.size() > m_geometries.size())
            throw std::invalid_argument("more materials than geometries in a multi-geometry instance");
        m_materials.resize(m_geometries.size());
    }
    const std::vector<plexo::iptr<i_geometry_t>>& get_geometries() const override { return m_geometries; }
    const std::vector<map_ptr>& get_default_materials() const override { return m_materials; }

private:
    void* find_kind(const plexo::guid_t& iid) override
    {
        return iid == iid_multi_geometry_instance ? as<i_multi_geometry_instance_t>() : nullptr;
    }
    std::vector<plexo::iptr<i_geometry_t>> m_geometries;
    std::vector<map_ptr> m_materials;
};

// A geometry node: answers iid_geometry, and iid_geometry_instance as its own instance.
template <class... Kinds>
class geometry_node_t : public node_t<i_geometry_t, i_geometry_instance_t, Kinds...> {
public:
    using node_t<i_geometry_t, i_geometry_instance_t, Kinds...>::node_t;
    box_t get_bounds() const override { return m_bounds; }
    plexo::iptr<i_geometry_t> get_geometry() const override
    {
        // A geometry node is its own instance, so this returns the node itself as its geometry.
        return plexo::iptr<i_geometry_t>(const_cast<geometry_node_t*>(this));
    }
    // A bare geometry has no default material.
    map_ptr get_default_material() const override { return nullptr; }

protected:
    void* find_kind(const plexo::guid_t& iid) override
    {
        if (iid == iid_geometry)
            return this->template as<i_geometry_t>();
        if (iid == iid_geometry_instance)
            return this->template as<i_geometry_instance_t>();
        return find_geometry_kind(iid);
    }
    virtual void* find_geometry_kind(const plexo::guid_t& iid) = 0;

    // The box stays empty until a subclass constructor extends it; procedural hair never extends
    // it.
    box_t m_bounds;
};

// NaN and infinite coordinates are left out of the bounds, so one bad vertex cannot make the box
// infinite or NaN.
bool is_finite(const math::vec3fa& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

bool holds_quads(const map_ptr& params)
{
    const auto& m = params->get();
    const auto it = m.find(params::_primitive_type_);
    const auto* type = it == m.end() ? nullptr : boost::any_cast<plexo::ustring>(&it->second);
    // Only the value `_quad_` counts. A missing key, or a value that is not a ustring, reads as
    // not quads.
    return type && *type == params::_quad_;
}

class mesh_node_t final : public geometry_node_t<i_mesh_t, i_surface_samplable_t> {
public:
    mesh_node_t(map_ptr params, std::vector<math::vec3fa> positions, std::vector<math::vec3fa> normals, std::vector<std::uint32_t> indices,
                std::vector<std::vector<math::vec4f>> attribute_sets, std::vector<std::vector<math::vec4f>> color_sets,
                std::vector<std::uint32_t> face_ids)
        : geometry_node_t(std::move(params)), m_positions(std::move(positions)), m_normals(std::move(normals)), m_indices(std::move(indices)),
          m_attribute_sets(std::move(attribute_sets)), m_color_sets(std::move(color_sets)), m_face_ids(std::move(face_ids))
    {
        // A mesh with no finite position keeps the empty box.
        for (const auto& p : m_positions)
            if (is_finite(p))
                m_bounds.extend(p);
    }

    const std::vector<math::vec3fa>& get_positions() const override { return m_positions; }
    const std::vector<math::vec3fa>& get_normals() const override { return m_normals; }
    const std::vector<std::uint32_t>& get_indices() const override { return m_indices; }
    const std::vector<std::vector<math::vec4f>>& get_attribute_sets() const override { return m_attribute_sets; }
    const std::vector<std::vector<math::vec4f>>& get_color_sets() const override { return m_color_sets; }
    const std::vector<std::uint32_t>& get_face_ids() const override { return m_face_ids; }

    std::shared_ptr<surface_sampler_t> make_sampler(const matrix_t& world) const override
    {
        // The source points into this node's own arrays rather than copying them, and owner is set
        // to this node.
        detail::triangle_source_t source;
        source.owner = plexo::iptr<plexo::i_unknown_t>(static_cast<i_node_t*>(const_cast<mesh_node_t*>(this)));
        source.positions = &m_positions;
        source.normals = &m_normals;
        // The first attribute set serves as the UVs; a mesh without attribute sets gives the
        // sampler null UVs.
        source.uvs = m_attribute_sets.empty() ? nullptr : &m_attribute_sets.front();
        // Triangles are derived from the index list, which is read as quads when the map's
        // `_primitive_type_` is `_quad_`.
        source.triangles = detail::mesh_triangles(m_indices, m_positions.size(), holds_quads(m_params));
        return detail::make_triangle_sampler(world, std::move(source));
    }

private:
    void* find_geometry_kind(const plexo::guid_t& iid) override
    {
        if (iid == iid_mesh)
            return as<i_mesh_t>();
        if (iid == iid_surface_samplable)
            return as<i_surface_samplable_t>();
        return nullptr;
    }

    std::vector<math::vec3fa> m_positions, m_normals;
    std::vector<std::uint32_t> m_indices;
    std::vector<std::vector<math::vec4f>> m_attribute_sets, m_color_sets;
    std::vector<std::uint32_t> m_face_ids;
};

float float_param(const map_ptr& params, const plexo::ustring& key, float fallback)
{
    const auto& m = params->get();
    const auto it = m.find(key);
    // A value of another type, such as a double, counts as missing and yields the fallback.
    const float* v = it == m.end() ? nullptr : boost::any_cast<float>(&it->second);
    return v ? *v : fallback;
}

class sphere_node_t final : public geometry_node_t<i_sphere_t> {
public:
    explicit sphere_node_t(map_ptr params) : geometry_node_t(std::move(params)), m_radius(float_param(m_params, params::_radius_, 1.f))
    {
        // abs keeps min ≤ max for a negative radius: a radius of −2 gives bounds of ±2, while
        // get_radius still returns −2.
        const float r = std::abs(m_radius);
        m_bounds.extend(math::vec3f{-r, -r, -r});
        m_bounds.extend(math::vec3f{r, r, r});
    }
    float get_radius() const override { return m_radius; }

private:
    void* find_geometry_kind(const plexo::guid_t& iid) override { return iid == iid_sphere ? as<i_sphere_t>() : nullptr; }
    float m_radius;
};

class plane_node_t final : public geometry_node_t<i_plane_t, i_surface_samplable_t> {
public:
    explicit plane_node_t(map_ptr params)
        : geometry_node_t(std::move(params)), m_size{float_param(m_params, params::_width_, 1.f), float_param(m_params, params::_height_, 1.f)}
    {
        // These are half extents: width 4 and height 2 give corners at (±2, ±1, 0).
        const float hx = 0.5f * std::abs(m_size[0]), hy = 0.5f * std::abs(m_size[1]);
        // The corners run counter-clockwise seen from +z, matching the +z normals set below.
        m_corners = {{-hx, -hy, 0.f}, {hx, -hy, 0.f}, {hx, hy, 0.f}, {-hx, hy, 0.f}};
        m_normals.assign(4, math::vec3fa{0.f, 0.f, 1.f});
        // Each corner gets the UV of its own position in the unit square.
        m_uvs = {{0.f, 0.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}};
        for (const auto& c : m_corners)
            m_bounds.extend(c);
    }
    math::vec2f get_size() const override { return m_size; }

    std::shared_ptr<surface_sampler_t> make_sampler(const matrix_t& world) const override
    {
        detail::triangle_source_t source;
        source.owner = plexo::iptr<plexo::i_unknown_t>(static_cast<i_node_t*>(const_cast<plane_node_t*>(this)));
        source.positions = &m_corners;
        source.normals = &m_normals;
        source.uvs = &m_uvs;
        // Two triangles split the quad along the corner 0 to corner 2 diagonal, and both keep the
        // corners' counter-clockwise order.
        source.triangles = {{0, 1, 2}, {0, 2, 3}};
        return detail::make_triangle_sampler(world, std::move(source));
    }

private:
    void* find_geometry_kind(const plexo::guid_t& iid) override
    {
        if (iid == iid_plane)
            return as<i_plane_t>();
        if (iid == iid_surface_samplable)
            return as<i_surface_samplable_t>();
        return nullptr;
    }
    math::vec2f m_size;
    std::vector<math::vec3fa> m_corners, m_normals;
    std::vector<math::vec4f> m_uvs;
};

class hair_node_t final : public geometry_node_t<i_hair_t> {
public:
    hair_node_t(map_ptr params, curve_arrays_t curves) : geometry_node_t(std::move(params)), m_curves(std::move(curves))
    {
        for (const auto& v : m_curves.vertices) {
            const math::vec3fa p{v[0], v[1], v[2]};
            // The fourth component is read as a radius, which widens the box on every side: the
            // vertex (1,0,0) with radius 0.5 covers x from 0.5 to 1.5.
            const float r = std::abs(v[3]);
            // A vertex whose position or radius is not finite adds nothing to the bounds.
            if (!is_finite(p) || !std::isfinite(r))
                continue;
            m_bounds.extend(p - math::vec3fa{r, r, r});
            m_bounds.extend(p + math::vec3fa{r, r, r});
        }
    }
    const std::vector<math::vec4f>& get_vertices() const override { return m_curves.vertices; }
    const std::vector<math::vec4f>& get_tangents() const override { return m_curves.tangents; }
    const std::vector<math::vec3fa>& get_normals() const override { return m_curves.normals; }
    const std::vector<math::vec3fa>& get_normal_derivatives() const override { return m_curves.normal_derivatives; }
    const std::vector<math::vec2f>& get_curve_uvs() const override { return m_curves.curve_uvs; }
    const std::vector<std::uint32_t>& get_indices() const override { return m_curves.indices; }
    const std::vector<std::uint32_t>& get_curve_ids() const override { return m_curves.curve_ids; }

private:
    void* find_geometry_kind(const plexo::guid_t& iid) override { return iid == iid_hair ? as<i_hair_t>() : nullptr; }
    curve_arrays_t m_curves;
};

class procedural_hair_node_t final : public geometry_node_t<i_procedural_hair_t> {
public:
    using geometry_node_t::geometry_node_t;
    // Its parameters are the node's own map; the node holds no arrays, so its bounds stay empty.
    map_ptr get_hair_params() const override { return m_params; }

private:
    void* find_geometry_kind(const plexo::guid_t& iid) override { return iid == iid_procedural_hair ? as<i_procedural_hair_t>() : nullptr; }
};

// An asset is a node too (the top node of its placement) and its own asset node.
class asset_t final : public node_t<i_asset_t, i_asset_node_t> {
public:
    // Nodes keyed by path and items keyed by name are stored as given; `model` decides both
    // is_secondary and whether iid_model_asset is answered.
    asset_t(map_ptr params, std::map<path_t, plexo::iptr<i_node_t>> nodes, std::map<plexo::ustring, plexo::iptr<i_node_t>> items, bool model)
        : node_t(std::move(params)), m_nodes(std::move(nodes)), m_items(std::move(items)), m_model(model)
    {
    }
    map_ptr get_asset_params() const override { return m_params; }
    plexo::iptr<i_node_t> find_item(const plexo::ustring& name) const override
    {
        const auto it = m_items.find(name);
        return it == m_items.end() ? nullptr : it->second;
    }
    const std::map<plexo::ustring, plexo::iptr<i_node_t>>& get_items() const override { return m_items; }
    const std::map<path_t, plexo::iptr<i_node_t>>& get_nodes() const override { return m_nodes; }
    bool is_secondary() const override { return !m_model; }
    // The asset is its own asset and returns itself here.
    plexo::iptr<i_asset_t> get_asset() const override { return plexo::iptr<i_asset_t>(const_cast<asset_t*>(this)); }

private:
    void* find_kind(const plexo::guid_t& iid) override
    {
        // Only a model asset answers iid_model_asset; both ids hand out the i_asset_t interface.
        if (iid == iid_asset || (iid == iid_model_asset && m_model))
            return as<i_asset_t>();
        if (iid == iid_asset_node)
            return as<i_asset_node_t>();
        return nullptr;
    }
    std::map<path_t, plexo::iptr<i_node_t>> m_nodes;
    std::map<plexo::ustring, plexo::iptr<i_node_t>> m_items;
    bool m_model;
};

template <class I, class T>
plexo::iptr<I> hold(T* object)
{
    return plexo::iptr<I>(static_cast<I*>(object));
}

} // namespace

plexo::iptr<i_node_t> create_transform_node(map_ptr params, bool geometry_group, bool camera_holder, bool light_holder)
{
    return hold<i_node_t>(new transform_node_t(std::move(params), geometry_group, camera_holder, light_holder));
}

plexo::iptr<i_node_t> create_group_node(map_ptr params) { return hold<i_node_t>(new group_node_t(std::move(params))); }
plexo::iptr<i_node_t> create_camera_node(map_ptr params, plexo::iptr<i_asset_t> asset)
{
    return hold<i_node_t>(new camera_node_t(std::move(params), std::move(asset)));
}
plexo::iptr<i_node_t> create_light_node(map_ptr params) { return hold<i_node_t>(new light_node_t(std::move(params))); }
plexo::iptr<i_node_t> create_material_node(map_ptr params) { return hold<i_node_t>(new material_node_t(std::move(params))); }
plexo::iptr<i_node_t> create_item_node(map_ptr params) { return hold<i_node_t>(new item_node_t(std::move(params))); }
plexo::iptr<i_node_t> create_unresolved_ref_node(map_ptr params) { return hold<i_node_t>(new unresolved_ref_node_t(std::move(params))); }

plexo::iptr<i_node_t> create_multi_geometry_instance_node(map_ptr params, std::vector<plexo::iptr<i_geometry_t>> geometries,
                                                          std::vector<map_ptr> materials)
{
    // The constructor throws std::invalid_argument when there are more materials than geometries.
    return hold<i_node_t>(new multi_geometry_instance_node_t(std::move(params), std::move(geometries), std::move(materials)));
}

plexo::iptr<i_node_t> create_geometry_instance_node(map_ptr params, plexo::iptr<i_geometry_t> geometry, map_ptr material,
                                                    plexo::iptr<i_asset_t> asset)
{
    return hold<i_node_t>(new geometry_instance_node_t(std::move(params), std::move(geometry), std::move(material), std::move(asset)));
}

plexo::iptr<i_geometry_t> create_mesh(map_ptr params, std::vector<math::vec3fa> positions, std::vector<math::vec3fa> normals,
                                      std::vector<std::uint32_t> indices, std::vector<std::vector<math::vec4f>> attribute_sets,
                                      std::vector<std::vector<math::vec4f>> color_sets, std::vector<std::uint32_t> face_ids)
{
    return hold<i_geometry_t>(new mesh_node_t(std::move(params), std::move(positions), std::move(normals), std::move(indices),
                                              std::move(attribute_sets), std::move(color_sets), std::move(face_ids)));
}

plexo::iptr<i_geometry_t> create_sphere(map_ptr params) { return hold<i_geometry_t>(new sphere_node_t(std::move(params))); }
plexo::iptr<i_geometry_t> create_plane(map_ptr params) { return hold<i_geometry_t>(new plane_node_t(std::move(params))); }

plexo::iptr<i_geometry_t> create_hair(map_ptr params, curve_arrays_t curves)
{
    return hold<i_geometry_t>(new hair_node_t(std::move(params), std::move(curves)));
}

plexo::iptr<i_geometry_t> create_procedural_hair(map_ptr params)
{
    return hold<i_geometry_t>(new procedural_hair_node_t(std::move(params)));
}

plexo::iptr<i_asset_t> create_asset(map_ptr params, std::map<path_t, plexo::iptr<i_node_t>> nodes,
                                    std::map<plexo::ustring, plexo::iptr<i_node_t>> items, bool model)
{
    return hold<i_asset_t>(new asset_t(std::move(params), std::move(nodes), std::move(items), model));
}

map_ptr node_params(const plexo::iptr<plexo::i_unknown_t>& node)
{
    // An object that does not answer iid_node gives null rather than a map.
    const auto n = plexo::iptr<i_node_t>::query(node, iid_node);
    return n ? n->get_params() : nullptr;
}

} // namespace scenix
