/*
 * Gives each test that derives from scene_test a fresh device and an empty graph in SetUp. A test
 * fills the graph with add_group and add_child, then calls make_scene to build the render scene
 * over it, update to bring that scene up to date, and record_of to find the record kept for a path
 * node. update and record_of go through internal and scene, which stay null until make_scene has
 * run, so make_scene must come first.
 */
#pragma once

// A render device, a scene graph and the render scene over it, with helpers that place
// meshes, cameras and lights in the graph.

#include "device/device.h"
#include "ids.h"
#include "scene/scene.h"

#include "render_api/i_device.h"
#include "render_api/ids.h"
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scene_fixture {

using namespace VORTA_NS;
namespace sp = scenix::params;
using scenix::math::vec3f;
using scenix::math::vec3fa;

struct mesh_data {
    std::vector<vec3fa> positions;
    std::vector<std::uint32_t> indices;
};

// The axis-aligned cube [lo, hi]³ as 12 outward-facing triangles.
inline mesh_data cube(float lo, float hi)
{
    mesh_data m;
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z, so corner 5 (binary 101) is (hi, lo,
    // hi).
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({i & 1 ? hi : lo, i & 2 ? hi : lo, i & 4 ? hi : lo});
    // Two triangles per face, in the order z = lo, z = hi, y = lo, y = hi, x = lo, x = hi; for
    // example 0, 1, 4 and 1, 5, 4 all have bit 1 clear and so lie in y = lo.
    m.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return m;
}

inline plexo::iptr<scenix::i_geometry_t> make_mesh(const mesh_data& m)
{
    return scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), m.positions, {},
                               m.indices, {}, {}, {});
}

inline scenix::path_t path(std::initializer_list<const char*> names)
{
    scenix::path_t p;
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// A material map that emits light.
inline plexo::any_map emissive_material()
{
    plexo::any_map side{{sp::_emission_, plexo::any_map{}}, {sp::_emission_power_, 5.0f}};
    return {{sp::_type_, sp::_principled_}, {sp::_front_, side}};
}

class scene_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = device_t::create();
        graph = scenix::create_scenix();
        public_device = plexo::iptr<vorta::i_device_t>::query(device, vorta::iid_device);
    }

    // Makes the render scene over the graph as it is now.
    void make_scene()
    {
        // Each call replaces the scene made before; scene is a raw pointer into internal, and the
        // static_cast relies on its concrete type being scene_t.
        public_scene = public_device->create_scene(graph);
        internal = plexo::iptr<VORTA_NS::i_scene_t>::query(public_scene, VORTA_NS::iid_scene);
        scene = static_cast<scene_t*>(internal.get());
    }

    // A geometry group at /name placed by `transform_params`.
    scenix::path_node_ptr add_group(const char* name, const plexo::any_map& transform_params = {}, bool add = true)
    {
        auto node = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string(name)}},
                                                       transform_params, 1, 0, 0);
        // With add false the node is returned unregistered, for the caller to add later.
        if (add)
            graph->add_path_nodes({node});
        return node;
    }

    // A geometry instance of `geometry` under `group`.
    scenix::path_node_ptr add_child(const scenix::path_node_ptr& group, const char* name,
                                    const plexo::iptr<scenix::i_geometry_t>& geometry,
                                    const plexo::any_map& node_params = {}, const plexo::any_map& material = {})
    {
        auto p = group->get_path();
        p.emplace_back(name);
        auto node = scenix::create_geometry_instance_path_node(graph, p, geometry, node_params, material);
        graph->add_path_nodes({node});
        return node;
    }

    void update(float open = 0, float close = 0) { internal->update({}, open, close); }

    const scene_t::instance_t* record_of(const scenix::path_node_ptr& node) const
    {
        const auto& by_node = scene->instances().get<0>();
        // Index 0 of the record set is keyed by node pointer; a node without a record gives null.
        const auto it = by_node.find(node.get());
        return it == by_node.end() ? nullptr : it->get();
    }

    plexo::iptr<VORTA_NS::i_device_t> device;
    plexo::iptr<vorta::i_device_t> public_device;
    plexo::iptr<scenix::i_scenix_t> graph;
    plexo::iptr<vorta::i_scene_t> public_scene;
    plexo::iptr<VORTA_NS::i_scene_t> internal;
    scene_t* scene = nullptr;
};

} // namespace scene_fixture
