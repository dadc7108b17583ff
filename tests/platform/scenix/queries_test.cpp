/*
 * Tests how queries on a scenix graph behave. Each test makes a fresh graph with create_scenix,
 * places nodes with make_path_node and add_path_nodes, and reads them back through the graph's
 * path-node index or the graph's own methods. The checks cover the index that maps one node to all
 * its places, the layer lookup, the camera and light holder flags on transform path nodes, and the
 * forwarding methods. A node's kind is checked by querying an interface id with
 * plexo::iptr::query, which gives null when the node does not support that id.
 */
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

namespace {

using namespace scenix;
namespace sp = scenix::params;

path_t P(std::initializer_list<const char*> names)
{
    path_t p;
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// True when the node supports iid. The template parameter only sets the pointer type used for the
// query.
template <class I = plexo::i_unknown_t>
bool answers(const plexo::iptr<i_node_t>& node, const plexo::guid_t& iid)
{
    return bool(plexo::iptr<I>::query(node, iid));
}

TEST(PathNodeIndex, FindsEveryPlaceOfANodeInPathOrder)
{
    const auto graph = create_scenix();
    // One node placed at two paths, /b and /a/x.
    const auto shared = create_group_node(nullptr);
    const auto b = graph->make_path_node(P({"b"}), shared);
    const auto a_x = graph->make_path_node(P({"a", "x"}), shared);
    const auto a = graph->make_path_node(P({"a"}), create_group_node(nullptr));
    // Added out of path order, so the orders checked below come from the index itself.
    graph->add_path_nodes({b, a_x, a});
    const auto index = graph->get_path_node_index();
    // find on a node returns all of its places in path order, /a/x before /b, whatever order they
    // were added in.
    EXPECT_EQ(index->find(shared.get()), (std::vector<path_node_ptr>{a_x, b}));
    EXPECT_EQ(index->find(a->get_node().get()), (std::vector<path_node_ptr>{a}));
    // A node that was never placed gives an empty vector.
    EXPECT_TRUE(index->find(create_group_node(nullptr).get()).empty());
    EXPECT_EQ(index->find(P({"a", "x"})), a_x);
    EXPECT_EQ(index->position(a), 0u);
    // Positions follow path order: /a is 0, /a/x is 1 and /b is 2.
    EXPECT_EQ(index->position(b), 2u);
    // A new path node with the same path and node, but never added, gets size() as its position,
    // one past the end; the position belongs to the placed object, not to its path.
    EXPECT_EQ(index->position(graph->make_path_node(P({"b"}), shared)), index->size()) << "another path node at a taken path";
    graph->remove_path_nodes({b});
    // After the removal, a fresh index from get_path_node_index no longer lists /b.
    EXPECT_EQ(graph->get_path_node_index()->find(shared.get()), (std::vector<path_node_ptr>{a_x}));
}

TEST(Lookup, LayerNodesComeOnceInIndexOrder)
{
    const auto graph = create_scenix();
    // One layer map named "L", shared by both nodes.
    const std::vector<boost::any> layers{any_map{{sp::_name_, std::string("L")}}};
    const auto first = create_group_node(graph->make_params({{sp::_layers_, layers}}));
    // second also has its own name, so its params differ from first's.
    const auto second = create_group_node(graph->make_params({{sp::_layers_, layers}, {sp::_name_, std::string("2")}}));
    // first is placed twice, at /z and /a; the node at /b has no layers.
    graph->add_path_nodes({graph->make_path_node(P({"z"}), first), graph->make_path_node(P({"m"}), second),
                           graph->make_path_node(P({"a"}), first), graph->make_path_node(P({"b"}), create_group_node(nullptr))});
    // out starts with an unrelated node; the expected result shows that find_layer_nodes replaces
    // what out held.
    std::vector<plexo::iptr<i_node_t>> out{create_group_node(nullptr)};
    find_layer_nodes(graph, out);
    // first, whose earliest place is /a, comes once and before second at /m, even though first is
    // placed twice.
    EXPECT_EQ(out, (std::vector<plexo::iptr<i_node_t>>{first, second}));
    // A local `_layers_` on a place is not the node's list.
    const auto plain = graph->make_path_node(P({"c"}), create_group_node(nullptr));
    plain->set_local_params(graph->make_params({{sp::_layers_, layers}}));
    graph->add_path_nodes({plain});
    find_layer_nodes(graph, out);
    // Still two after a second call into the same vector: the layers in the place's local params
    // are not counted, and nothing was appended to the earlier result.
    EXPECT_EQ(out.size(), 2u);
}

TEST(PathNode, HolderQueriesFollowTheTransformKind)
{
    const auto graph = create_scenix();
    struct case_t {
        bool group, camera, light;
        int camera_transform, light_transform;
    };
    // Each case makes one kind of holder: a group, a camera holder or a light holder, with the
    // flag values each should report.
    for (const case_t& c : {case_t{true, false, false, 0, 0}, case_t{false, true, false, 1, 0}, case_t{false, false, true, 0, 1}}) {
        const auto n = create_transform_path_node(graph, {}, {}, {}, c.group, c.camera, c.light);
        EXPECT_EQ(n->is_camera_transform(), c.camera_transform);
        EXPECT_EQ(n->is_light_transform(), c.light_transform);
    }
    const auto camera = create_camera_path_node(graph, {}, {}, {});
    // Only a transform holder reports the flag; the camera and light path nodes themselves report
    // 0.
    EXPECT_EQ(camera->is_camera_transform(), 0) << "the camera itself is no holder";
    EXPECT_EQ(create_light_path_node(graph, {}, {})->is_light_transform(), 0);
}

TEST(Nodes, KindsAnswerTheirIdsOnly)
{
    // The last argument picks the kind: true gives a model, false a library asset, which reports
    // itself as secondary.
    const auto model = create_asset(nullptr, {}, {}, true);
    const auto library = create_asset(nullptr, {}, {}, false);
    EXPECT_FALSE(model->is_secondary());
    EXPECT_TRUE(library->is_secondary());

    const auto ref = create_unresolved_ref_node(plexo::make_uany_map({{sp::_file_path_, plexo::ustring("gone.asset")}}));
    EXPECT_TRUE(answers(ref, iid_unresolved_ref));
    EXPECT_TRUE(answers(ref, iid_node));
    EXPECT_FALSE(answers(ref, iid_asset));
    // The reference params are the node's own params.
    EXPECT_EQ(plexo::iptr<i_unresolved_ref_t>::query(ref, iid_unresolved_ref)->get_reference_params(), ref->get_params());

    const auto sphere = create_sphere(nullptr), plane = create_plane(nullptr);
    // Two geometries but only one default material map. The checks below show the list padded with
    // a null entry to match the geometry count.
    const auto multi = create_multi_geometry_instance_node(nullptr, {sphere, plane}, {plexo::make_uany_map()});
    EXPECT_TRUE(answers(multi, iid_multi_geometry_instance));
    EXPECT_FALSE(answers(multi, iid_geometry_instance)) << "the render scene places single geometries only";
    const auto m = plexo::iptr<i_multi_geometry_instance_t>::query(multi, iid_multi_geometry_instance);
    EXPECT_EQ(m->get_geometries().size(), 2u);
    ASSERT_EQ(m->get_default_materials().size(), 2u);
    EXPECT_TRUE(m->get_default_materials()[0]);
    EXPECT_FALSE(m->get_default_materials()[1]);
    // More material entries than geometries is refused with std::invalid_argument.
    EXPECT_THROW(create_multi_geometry_instance_node(nullptr, {sphere}, {nullptr, nullptr}), std::invalid_argument);
    EXPECT_FALSE(answers(create_group_node(nullptr), iid_unresolved_ref));
}

TEST(Graph, ForwardingNamesReachTheSameOperations)
{
    const auto graph = create_scenix();
    // The flags 0, 1, 0 make a camera holder named "View".
    const auto holder = create_transform_path_node(graph, {}, {{sp::_name_, std::string("View")}}, {}, 0, 1, 0);
    graph->add_path_nodes({holder});
    graph->set_current_camera(holder->get_path());
    EXPECT_EQ(graph->get_current_camera_path(), holder->get_path());
    // create_map gives the same params as make_params for the same map.
    EXPECT_EQ(graph->create_map({{sp::_name_, std::string("x")}}), graph->make_params({{sp::_name_, std::string("x")}}));
    graph->init_graph();
    // init_graph leaves the graph with no path nodes.
    EXPECT_TRUE(graph->get_path_nodes()->empty());
    // With a null first argument, an absolute resource path comes back unchanged.
    EXPECT_EQ(graph->resolve_resource_path(nullptr, "/abs/file.png"), std::filesystem::path("/abs/file.png"));
}

} // namespace
