#pragma once

// Node kinds of the scene graph. A node is a component answering iid_node and the ids of
// its kinds; each kind interface's first operation after the four base ones is the one
// its readers rely on (a node's parameters, a geometry instance's geometry, a
// geometry's box). Nodes never change once made: an edit gives a path node new
// parameter maps, or a new node, so readers on other threads need no locks.

#include "scenix/export.h"
#include "scenix/ids.h"
#include "scenix/matrix.h"
#include "scenix/path.h"
#include "scenix/values.h"

#include "plexo/unknown.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace scenix {

struct i_node_t : plexo::i_unknown_t {
    virtual map_ptr get_params() const = 0;
    // Non-zero excludes the node from the copy made when an asset is placed.
    virtual int skip_on_placement() const = 0;
};

// A transform node: it places its subtree by its own matrix, and each of its path nodes
// by that path node's transform parameters first: a path node's local matrix is
// (transform parameters) · (node matrix), and its world matrix the product of the local
// matrices from the root down. The three kinds say what its children carry (geometry
// instances, a camera, a light).
struct i_transform_t : plexo::i_unknown_t {
    virtual bool is_geometry_group() const = 0;
    virtual bool is_camera_holder() const = 0;
    virtual bool is_light_holder() const = 0;
    // The node's own matrix: its parameters read as transform parameters (the identity
    // when they hold none), fixed when the node is made.
    virtual matrix_t get_matrix() const = 0;
};

struct i_geometry_t : plexo::i_unknown_t {
    virtual box_t get_bounds() const = 0; // object space
};

// A geometry placed by its path node; a geometry node is its own instance.
struct i_geometry_instance_t : plexo::i_unknown_t {
    virtual plexo::iptr<i_geometry_t> get_geometry() const = 0;
    // The material parameters a new path node of this instance starts with (may be null).
    virtual map_ptr get_default_material() const = 0;
};

// Triangles or quads (the node parameter `_primitive_type_`). The arrays never change
// while the node lives; shapes hand them to Embree in place.
struct i_mesh_t : plexo::i_unknown_t {
    virtual const std::vector<math::vec3fa>& get_positions() const = 0;
    virtual const std::vector<math::vec3fa>& get_normals() const = 0;
    virtual const std::vector<std::uint32_t>& get_indices() const = 0;
    // Per-vertex texture-coordinate sets: set 0 for the front side, set 1 for the back.
    virtual const std::vector<std::vector<math::vec4f>>& get_attribute_sets() const = 0;
    // Per-vertex colour sets.
    virtual const std::vector<std::vector<math::vec4f>>& get_color_sets() const = 0;
    // Per-face ids (the source file's material index of each face).
    virtual const std::vector<std::uint32_t>& get_face_ids() const = 0;
};

struct i_sphere_t : plexo::i_unknown_t {
    virtual float get_radius() const = 0; // `_radius_`, default 1
};

struct i_plane_t : plexo::i_unknown_t {
    virtual math::vec2f get_size() const = 0; // `_width_`, `_height_`, default 1
};

// Curve data of a hair node (see the curve-array formats of the renderer).
struct curve_arrays_t {
    std::vector<math::vec4f> vertices; // x, y, z, radius
    std::vector<math::vec4f> tangents;
    std::vector<math::vec3fa> normals;
    std::vector<math::vec3fa> normal_derivatives;
    std::vector<math::vec2f> curve_uvs; // one per curve
    std::vector<std::uint32_t> indices; // first control point of each segment
    std::vector<std::uint32_t> curve_ids; // curve of each segment
};

struct i_hair_t : plexo::i_unknown_t {
    virtual const std::vector<math::vec4f>& get_vertices() const = 0;
    virtual const std::vector<math::vec4f>& get_tangents() const = 0;
    virtual const std::vector<math::vec3fa>& get_normals() const = 0;
    virtual const std::vector<math::vec3fa>& get_normal_derivatives() const = 0;
    virtual const std::vector<math::vec2f>& get_curve_uvs() const = 0;
    virtual const std::vector<std::uint32_t>& get_indices() const = 0;
    virtual const std::vector<std::uint32_t>& get_curve_ids() const = 0;
};

// A procedural hair node carries only parameters; the renderer grows its curves.
struct i_procedural_hair_t : plexo::i_unknown_t {
    virtual map_ptr get_hair_params() const = 0;
};

struct i_camera_t : plexo::i_unknown_t {
    virtual map_ptr get_camera_params() const = 0;
    // Frames world-space points (a box's corners) with the view eye → target, up and the
    // camera parameters `params` (which carry `_aspect_`, width / height) read at
    // `time`; see scenix/camera_framing.h. False leaves the view as it was.
    virtual bool frame(float time, const std::vector<math::vec3f>& corners, const any_map& params, math::vec3f& eye,
                       math::vec3f& target, math::vec3f& up) const = 0;
};

struct i_light_t : plexo::i_unknown_t {
    virtual map_ptr get_light_params() const = 0;
};

// A material node: its first operation gives the material's parameter map.
struct i_material_t : plexo::i_unknown_t {
    virtual map_ptr get_material_params() const = 0;
};

// An asset: a hierarchy of nodes under relative paths plus named embedded items (images
// whose parameter map holds `_data_`, JPEG file bytes).
struct i_asset_t : plexo::i_unknown_t {
    virtual map_ptr get_asset_params() const = 0;
    virtual plexo::iptr<i_node_t> find_item(const plexo::ustring& name) const = 0;
    virtual const std::map<plexo::ustring, plexo::iptr<i_node_t>>& get_items() const = 0;
    virtual const std::map<path_t, plexo::iptr<i_node_t>>& get_nodes() const = 0;
    // False for the main asset, an imported model; true for every other asset.
    virtual bool is_secondary() const = 0;
};

// A reference to an asset that is not loaded (its file missing or unreadable): the node
// keeps the reference's parameters (`_file_path_` and the rest) so that saving keeps it.
struct i_unresolved_ref_t : plexo::i_unknown_t {
    virtual map_ptr get_reference_params() const = 0;
};

// Several geometries placed together by one path node, each with its material.
struct i_multi_geometry_instance_t : plexo::i_unknown_t {
    virtual const std::vector<plexo::iptr<i_geometry_t>>& get_geometries() const = 0;
    virtual const std::vector<map_ptr>& get_default_materials() const = 0;
};

// A node that came with an asset and finds its embedded items through it.
struct i_asset_node_t : plexo::i_unknown_t {
    virtual plexo::iptr<i_asset_t> get_asset() const = 0;
};

struct surface_sample_t {
    math::vec4f position; // world space, w = 1
    math::vec4f normal; // world space, unit length
    math::vec2f uv;
};

// Draws points on a geometry's surface placed by a matrix, uniformly by area.
class SCENIX_API surface_sampler_t {
public:
    virtual ~surface_sampler_t();
    virtual float area() const = 0;
    // `u` picks the primitive, `uv` the point on it.
    virtual surface_sample_t sample(float u, const math::vec2f& uv) const = 0;
};

struct i_surface_samplable_t : plexo::i_unknown_t {
    virtual std::shared_ptr<surface_sampler_t> make_sampler(const matrix_t& world) const = 0;
};

// Node factories. Every node answers iid_node; `params` may be null (an empty map).
SCENIX_API plexo::iptr<i_node_t> create_transform_node(map_ptr params, bool geometry_group, bool camera_holder, bool light_holder);
SCENIX_API plexo::iptr<i_node_t> create_group_node(map_ptr params);
// A camera; with `asset` (the model it was imported with), the node answers iid_asset_node.
SCENIX_API plexo::iptr<i_node_t> create_camera_node(map_ptr params, plexo::iptr<i_asset_t> asset = {});
SCENIX_API plexo::iptr<i_node_t> create_light_node(map_ptr params);
SCENIX_API plexo::iptr<i_node_t> create_material_node(map_ptr params);
// A geometry instance of `geometry`; with `asset`, the node answers iid_asset_node.
SCENIX_API plexo::iptr<i_node_t> create_geometry_instance_node(map_ptr params, plexo::iptr<i_geometry_t> geometry, map_ptr material = {},
                                                               plexo::iptr<i_asset_t> asset = {});
// A mesh; `params` holds `_primitive_type_` (`_triangle_` or `_quad_`).
SCENIX_API plexo::iptr<i_geometry_t> create_mesh(map_ptr params, std::vector<math::vec3fa> positions, std::vector<math::vec3fa> normals,
                                                 std::vector<std::uint32_t> indices, std::vector<std::vector<math::vec4f>> attribute_sets,
                                                 std::vector<std::vector<math::vec4f>> color_sets, std::vector<std::uint32_t> face_ids);
SCENIX_API plexo::iptr<i_geometry_t> create_sphere(map_ptr params);
// A plane of `_width_` × `_height_` in the xy plane, centred at the origin, facing +z.
SCENIX_API plexo::iptr<i_geometry_t> create_plane(map_ptr params);
SCENIX_API plexo::iptr<i_geometry_t> create_hair(map_ptr params, curve_arrays_t curves);
SCENIX_API plexo::iptr<i_geometry_t> create_procedural_hair(map_ptr params);
// A node answering iid_unresolved_ref (and iid_node) with `params` as both its parameters
// and its reference parameters.
SCENIX_API plexo::iptr<i_node_t> create_unresolved_ref_node(map_ptr params);
// A node answering iid_multi_geometry_instance; `materials` is filled up with nulls to one
// per geometry. Throws std::invalid_argument for more materials than geometries.
SCENIX_API plexo::iptr<i_node_t> create_multi_geometry_instance_node(map_ptr params, std::vector<plexo::iptr<i_geometry_t>> geometries,
                                                                     std::vector<map_ptr> materials);
// An embedded item (an image: `_file_name_` and `_data_`).
SCENIX_API plexo::iptr<i_node_t> create_item_node(map_ptr params);
// An asset; `model` makes it answer iid_model_asset (an imported model).
SCENIX_API plexo::iptr<i_asset_t> create_asset(map_ptr params, std::map<path_t, plexo::iptr<i_node_t>> nodes,
                                               std::map<plexo::ustring, plexo::iptr<i_node_t>> items, bool model);

// A node's parameter map object; null for null or for an object that is no node.
SCENIX_API map_ptr node_params(const plexo::iptr<plexo::i_unknown_t>& node);

} // namespace scenix
