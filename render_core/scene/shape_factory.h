#pragma once

// The render objects the scene update makes from scene-graph nodes: shape groups from a
// geometry set, their instances, cameras and lights. The scene update reaches them only
// through these functions, so that a caching maker can take their place.

#include "vorta_ns.h"

#include "base/i_displacement.h"
#include "base/i_instance.h"
#include "device/i_device.h"
#include "scene/i_shape_group.h"

#include "scenix/node.h"

#include <memory>
#include <set>
#include <vector>

namespace VORTA_NS {

// One shape of a group: (tessellation, displacement, geometry), ordered by the geometry
// pointer, then the displacement pointer, then the tessellation.
struct shape_key_t {
    float tessellation = 1.0f;
    plexo::iptr<i_vertex_displacement_t> displacement;
    plexo::iptr<scenix::i_geometry_t> geometry;

    friend bool operator<(const shape_key_t& a, const shape_key_t& b) noexcept
    {
        if (a.geometry.get() != b.geometry.get())
            return a.geometry.get() < b.geometry.get();
        if (a.displacement.get() != b.displacement.get())
            return a.displacement.get() < b.displacement.get();
        return a.tessellation < b.tessellation;
    }
    friend bool operator==(const shape_key_t& a, const shape_key_t& b) noexcept
    {
        return a.geometry.get() == b.geometry.get() && a.displacement.get() == b.displacement.get() &&
               a.tessellation == b.tessellation;
    }
};

using shape_key_set = std::set<shape_key_t>;
using geometry_list = std::vector<plexo::iptr<scenix::i_geometry_t>>;

// The displacement of shapes whose material has none: it moves nothing.
const plexo::iptr<i_vertex_displacement_t>& null_displacement();

// A built shape group over the geometries, shape i made from geometry i with tessellation
// i and material i's displacement (the null displacement without one). Geometries of a
// kind that has no shape leave an empty entry.
plexo::iptr<i_shape_group_t> make_shape_group(i_device_t& device, const geometry_list& geometries,
                                              const material_list& materials, const std::vector<float>& tessellations);

// A built shape instance of `group`.
plexo::iptr<i_instance_t> make_shape_instance(i_device_t& device, const path_node_list& path_nodes,
                                              const plexo::iptr<i_shape_group_t>& group,
                                              const plexo::iptr<i_transform_t>& transform,
                                              const material_list& materials, const flag_list& flags);

// The camera of a camera path node; empty for a camera type the core cannot render.
plexo::iptr<i_instance_t> make_camera(const std::shared_ptr<scenix::path_node_t>& node,
                                      const plexo::iptr<plexo::i_uany_map_t>& params,
                                      const plexo::iptr<i_transform_t>& transform);

// The light of a light path node: a point light (`_point_`), an environment light
// (`_hdri_`; the null environment while image environments cannot be made), or empty for
// another type. Throws
// std::runtime_error "null i_any_map_ptr_t" without a map and plexo::key_not_found
// without `_type_`.
plexo::iptr<i_instance_t> make_light(const std::shared_ptr<scenix::path_node_t>& node,
                                     const plexo::iptr<plexo::i_uany_map_t>& params,
                                     const plexo::iptr<i_transform_t>& transform);

} // namespace VORTA_NS
