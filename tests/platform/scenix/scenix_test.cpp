/*
 * Exercises the scene graph from create_scenix through its public interface: adding, removing and
 * editing path nodes, the callbacks these fire, unique names, lookups, interface queries, node
 * kind ids and resource path resolution. The graph_test fixture builds a five-node graph and
 * registers one path-node callback and one graph callback. Both record each event, and the
 * path-node one also records the index size at call time. SetUp then clears the recorded events,
 * so each test sees only its own changes. Each test acts on the graph and compares the recorded
 * event types and path sets with what the graph should report.
 */
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace scenix;
namespace sp = scenix::params;

// Builds a path_t with one element per name, in order. An empty list gives an empty path, the same
// value the tests pass as the parent of top-level transforms.
path_t P(std::initializer_list<const char*> names)
{
    path_t p;
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// One recorded path-node callback. The type is kept as int and the node paths as strings, so
// recorded sets compare by value and not by node identity.
struct event_t {
    int type;
    std::set<std::string> paths;
    std::size_t index_size; // what the index held when the callback ran
};

// Maps each node to its path string (for example "/Group/a"), so expectations can be literal
// string sets whatever the node pointers and set order.
std::set<std::string> paths_of(const path_node_set_t& nodes)
{
    std::set<std::string> out;
    for (const auto& n : nodes)
        out.insert(to_string(n->get_path()));
    return out;
}

// A graph with a geometry group holding two instances and a camera holder with a camera:
//   /Group, /Group/a, /Group/b, /Cam, /Cam/Camera
class graph_test : public ::testing::Test {
protected:
    // The callbacks are registered before the nodes are added, so the initial add is recorded. The
    // events.clear() at the end discards it, and every test starts from an empty record.
    void SetUp() override
    {
        graph = create_scenix();
        // Reading get_path_nodes()->size() inside the callback lets tests check whether the
        // callback ran before or after the index changed.
        id = graph->register_path_node_callback([this](PathNodeCallbackType type, const path_node_set_t& nodes) {
            events.push_back({int(type), paths_of(nodes), graph->get_path_nodes()->size()});
        });
        scene_id = graph->register_scenix_callback([this](ScenixCallbackType type) { scene_events.push_back(int(type)); });

        // The three trailing integers select the transform kind. 1, 0, 0 gives a geometry group,
        // 0, 1, 0 (holder) a camera holder and 0, 0, 1 (env later) a light, as
        // kinds_names_and_lookups checks.
        group = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Group")}}, {}, 1, 0, 0);
        // Only a gets a principled default material. b gets an empty material map, which
        // a_material_edit_gives_a_new_material_node relies on.
        a = create_geometry_instance_path_node(graph, P({"Group", "a"}), create_sphere(nullptr), {}, make_default_material(sp::_principled_));
        b = create_geometry_instance_path_node(graph, P({"Group", "b"}), create_sphere(nullptr), {}, {});
        holder = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam")}}, {}, 0, 1, 0);
        // Parenting under holder's path puts the camera at /Cam/Camera.
        camera = create_camera_path_node(graph, holder->get_path(), {{sp::_name_, std::string("Camera")}, {sp::_type_, sp::_perspective_}}, {});
        // All five nodes go in one call, so each child is added in the same batch as its parent.
        graph->add_path_nodes({group, a, b, holder, camera});
        events.clear();
    }

    plexo::iptr<i_scenix_t> graph;
    int id = 0, scene_id = 0;
    std::vector<event_t> events;
    std::vector<int> scene_events;
    path_node_ptr group, a, b, holder, camera;
};

TEST_F(graph_test, adding_reports_the_new_nodes_then_the_parents_whose_children_changed)
{
    auto c = create_geometry_instance_path_node(graph, P({"Group", "c"}), create_sphere(nullptr), {}, {});
    auto lone = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Lone")}}, {}, 1, 0, 0);
    auto under_lone = create_geometry_instance_path_node(graph, P({"Lone", "x"}), create_sphere(nullptr), {}, {});
    graph->add_path_nodes({c, lone, under_lone});

    // The expected order is the additions first, then children_changed. The index size 8 is the
    // five fixture nodes plus the three new ones.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, path_nodes_added);
    EXPECT_EQ(events[0].paths, (std::set<std::string>{"/Group/c", "/Lone", "/Lone/x"}));
    EXPECT_EQ(events[0].index_size, 8u) << "callbacks run after the change";
    // /Lone/x came with its parent; only /Group gained a child that existed before.
    EXPECT_EQ(events[1].type, children_changed);
    // The children_changed set names the new child /Group/c, not its parent /Group.
    EXPECT_EQ(events[1].paths, (std::set<std::string>{"/Group/c"}));
}

TEST_F(graph_test, removing_takes_the_subtree_and_reports_it)
{
    // Removing /Group takes /Group/a and /Group/b with it. Naming b as well does not duplicate it
    // in the reported set. The index drops from 5 to 2, leaving /Cam and /Cam/Camera.
    graph->remove_path_nodes({group, b});
    ASSERT_EQ(events.size(), 1u) << "no parent of a removed node stays, so no children change";
    EXPECT_EQ(events[0].type, path_nodes_removed);
    EXPECT_EQ(events[0].paths, (std::set<std::string>{"/Group", "/Group/a", "/Group/b"}));
    EXPECT_EQ(events[0].index_size, 2u);
    // a was not named in the call, yet it is marked out of the graph because it went with its
    // parent's subtree.
    EXPECT_FALSE(a->in_graph());

    events.clear();
    // Removing only the camera leaves its parent /Cam in the graph, so a children_changed event
    // follows the removal and names the removed child.
    graph->remove_path_nodes({camera});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, children_changed);
    EXPECT_EQ(events[1].paths, (std::set<std::string>{"/Cam/Camera"}));

    events.clear();
    graph->remove_path_nodes({camera}); // no longer in the graph
    EXPECT_TRUE(events.empty());
}

TEST_F(graph_test, parameter_edits_report_their_kind_and_nodes)
{
    struct case_t {
        const char* what;
        std::function<void()> edit;
        int type;
        std::set<std::string> paths;
    };
    // Each case makes one edit and expects exactly one event. Only the transform edit reports the
    // whole subtree. Node, material and camera edits report just the edited node as
    // params_changed.
    const case_t cases[] = {
        {"transform of a group moves its subtree",
         [&] { group->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}})); },
         transforms_changed,
         {"/Group", "/Group/a", "/Group/b"}},
        {"node parameters", [&] { a->set_node_params(graph->make_params({{sp::_visible_, false}})); }, params_changed, {"/Group/a"}},
        {"material parameters", [&] { b->set_material_params(graph->make_params(make_default_material(sp::_principled_))); }, params_changed,
         {"/Group/b"}},
        {"camera values", [&] { camera->set_params(graph->make_params({{sp::_fov_, 45.f}})); }, params_changed, {"/Cam/Camera"}},
    };
    // events is cleared before each edit, so every case counts only its own events.
    for (const auto& c : cases) {
        events.clear();
        c.edit();
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].type, c.type) << c.what;
        EXPECT_EQ(events[0].paths, c.paths) << c.what;
    }
}

TEST_F(graph_test, edits_outside_the_graph_and_after_unregistering_are_silent)
{
    // loose is created for this graph but never added. Its edit must fire no callback and must
    // still be stored on the node, as the any_cast check shows.
    auto loose = create_geometry_instance_path_node(graph, P({"Group", "loose"}), create_sphere(nullptr), {}, {});
    loose->set_node_params(graph->make_params({{sp::_visible_, false}}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(boost::any_cast<bool>(loose->get_params()->get().at(sp::_visible_)), false);

    // After unregistering, neither the edit of a nor the add of loose reaches the recorder. The
    // add itself succeeds because /Group/loose is free.
    graph->unregister_path_node_callback(id);
    a->set_node_params(graph->make_params({}));
    graph->add_path_nodes({loose});
    EXPECT_TRUE(events.empty());
}

TEST_F(graph_test, a_material_edit_gives_a_new_material_node)
{
    // before is a's material node, and it must answer iid_material.
    const auto before = a->get_material_node();
    ASSERT_TRUE(before);
    ASSERT_TRUE(plexo::iptr<i_material_t>::query(before, iid_material));
    // The same material parameters are set again, yet the node is still replaced. Comparing
    // pointers, not values, shows that the edit took effect.
    a->set_material_params(a->get_material_params());
    const auto after = a->get_material_node();
    EXPECT_NE(before.get(), after.get());
    // The new material node's params object is the very object get_material returns.
    EXPECT_EQ(after->get_params().get(), a->get_material().get());
    EXPECT_TRUE(b->get_material_node()) << "an empty material map gives a material node all the same";
}

TEST_F(graph_test, whole_graph_changes_reach_the_graph_callbacks)
{
    // Two graph-level changes give two graph events, in call order. The current camera path is set
    // to the holder transform, not to the camera node.
    graph->set_params(graph->make_params({{sp::_background_, plexo::any_map{}}}));
    graph->set_current_camera_path(holder->get_path());
    EXPECT_EQ(scene_events, (std::vector<int>{scenix_params_changed, current_camera_changed}));
    EXPECT_EQ(graph->get_current_camera_path(), P({"Cam"}));
    EXPECT_EQ(graph->get_params()->get().count(sp::_background_), 1u);
    graph->unregister_scenix_callback(scene_id);
    // With the graph callback unregistered, setting null params fires nothing, so the count stays
    // at 2.
    graph->set_params(nullptr);
    EXPECT_EQ(scene_events.size(), 2u);
    EXPECT_TRUE(graph->get_params()->get().empty()) << "a null map object reads as an empty map";
}

TEST_F(graph_test, adding_a_taken_path_throws_and_changes_nothing)
{
    auto fresh = create_geometry_instance_path_node(graph, P({"Group", "fresh"}), create_sphere(nullptr), {}, {});
    auto clash = create_geometry_instance_path_node(graph, P({"Group", "a"}), create_sphere(nullptr), {}, {});
    // The batch holds one free path and one taken path. The throw must leave the graph untouched:
    // fresh is not added (the size stays 5) and no callback fires.
    EXPECT_THROW(graph->add_path_nodes({fresh, clash}), std::invalid_argument);
    EXPECT_EQ(graph->get_path_nodes()->size(), 5u);
    EXPECT_TRUE(events.empty());

    auto other = create_scenix();
    // A node made by another graph is refused even though its path /X is free in this one.
    auto foreign = other->make_path_node(P({"X"}), create_group_node(nullptr));
    EXPECT_THROW(graph->add_path_nodes({foreign}), std::invalid_argument);
}

TEST_F(graph_test, kinds_names_and_lookups)
{
    EXPECT_TRUE(group->is_geometry_group());
    EXPECT_FALSE(group->is_camera());
    EXPECT_TRUE(holder->is_camera());
    // is_camera_transform returns an integer, compared with 1 here.
    EXPECT_EQ(holder->is_camera_transform(), 1);
    EXPECT_FALSE(a->is_geometry_group()) << "kinds belong to transforms";

    // Names are made unique among the children of the parent in the graph.
    auto second = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Group")}}, {}, 1, 0, 0);
    // second is never added, yet it already gets the path Group-1 because /Group exists at the top
    // level.
    EXPECT_EQ(second->get_path(), P({"Group-1"}));

    auto env = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Environment Transform")}}, {}, 0, 0, 1);
    // The light is parented under env's path, so env is the transform that find_light_by_type
    // returns with it.
    auto light = create_light_path_node(graph, env->get_path(), {{sp::_name_, std::string("Environment")}, {sp::_type_, sp::_hdri_}});
    graph->add_path_nodes({env, light});
    EXPECT_TRUE(env->is_light());
    // find_light_by_type returns a transform and light pair. With no match, the second member is
    // null.
    EXPECT_EQ(find_light_by_type(graph, sp::_hdri_), std::make_pair(env, light));
    EXPECT_FALSE(find_light_by_type(graph, sp::_point_).second);

    // find_camera_by_name matches the camera node's name and also returns its holding transform.
    const auto [t, c] = find_camera_by_name(graph, "Camera");
    EXPECT_EQ(t, holder);
    EXPECT_EQ(c, camera);
    EXPECT_FALSE(find_camera_by_name(graph, "Other").second);
    EXPECT_EQ(find_child_path_node(graph, holder->get_path()), camera);
    EXPECT_EQ(find_path_node(graph, P({"Group", "b"})), b);
    EXPECT_EQ(find_child_path_nodes(graph, P({"Group"})).size(), 2u);

    path_node_set_t with_self, without_self;
    // When the boolean is true, the start node is left out of the result. The two result sets
    // below show this.
    find_descendant_path_nodes(graph, P({"Group"}), false, {}, with_self);
    find_descendant_path_nodes(graph, P({"Group"}), true, {}, without_self);
    EXPECT_EQ(paths_of(with_self), (std::set<std::string>{"/Group", "/Group/a", "/Group/b"}));
    EXPECT_EQ(paths_of(without_self), (std::set<std::string>{"/Group/a", "/Group/b"}));
    // For /Group/a, true gives only b and false gives both a and b, so the flag leaves out the
    // node itself.
    EXPECT_EQ(find_siblings(graph, P({"Group", "a"}), true).size(), 1u);
    EXPECT_EQ(find_siblings(graph, P({"Group", "a"}), false).size(), 2u);
}

// The object from create_scenix answers i_scenix_compute_t, i_scenix_t and i_unknown_t. A query
// from the compute pointer leads back to the same graph, and any other id fails.
TEST(scenix_component, answers_its_two_interfaces_and_nothing_else)
{
    auto graph = create_scenix();
    auto compute = plexo::iptr<i_scenix_compute_t>::query(graph, iid_scenix_compute);
    ASSERT_TRUE(compute);
    EXPECT_EQ(plexo::iptr<i_scenix_t>::query(compute, iid_scenix), graph);
    EXPECT_TRUE(plexo::iptr<plexo::i_unknown_t>::query(compute, plexo::iid_unknown));

    // out starts non-null, so the test can see the failing query reset it.
    void* out = compute.get();
    compute->add_ref(); // the out pointer's own reference, released by the failing query
    EXPECT_FALSE(graph->query_interface(iid_mesh, &out));
    EXPECT_EQ(out, nullptr);
}

TEST(node_kinds, every_node_answers_its_kind_ids)
{
    using plexo::iptr;
    using unknown = iptr<plexo::i_unknown_t>;
    struct case_t {
        const char* what;
        unknown node;
        std::vector<plexo::guid_t> answers;
        std::vector<plexo::guid_t> refuses;
    };
    // Each case lists ids the node must answer and ids it must refuse. A mesh answers
    // iid_geometry_instance and iid_surface_samplable, while a sphere refuses sampling and the
    // instance node refuses iid_geometry.
    const std::vector<case_t> cases = {
        {"mesh", unknown(create_mesh(nullptr, {}, {}, {}, {}, {}, {})),
         {iid_node, iid_geometry, iid_geometry_instance, iid_mesh, iid_surface_samplable},
         {iid_sphere, iid_camera}},
        {"sphere", unknown(create_sphere(nullptr)), {iid_node, iid_geometry, iid_sphere}, {iid_mesh, iid_surface_samplable}},
        {"plane", unknown(create_plane(nullptr)), {iid_node, iid_geometry, iid_plane, iid_surface_samplable}, {iid_sphere}},
        {"hair", unknown(create_hair(nullptr, {})), {iid_node, iid_geometry, iid_hair}, {iid_procedural_hair}},
        {"procedural hair", unknown(create_procedural_hair(nullptr)), {iid_node, iid_geometry, iid_procedural_hair}, {iid_hair}},
        {"camera", unknown(create_camera_node(nullptr)), {iid_node, iid_camera}, {iid_light, iid_geometry}},
        {"light", unknown(create_light_node(nullptr)), {iid_node, iid_light}, {iid_camera}},
        {"transform", unknown(create_transform_node(nullptr, true, false, false)), {iid_node, iid_transform}, {iid_geometry}},
        {"material", unknown(create_material_node(nullptr)), {iid_node, iid_material}, {iid_geometry}},
        {"instance", unknown(create_geometry_instance_node(nullptr, create_sphere(nullptr))), {iid_node, iid_geometry_instance},
         {iid_geometry, iid_asset_node}},
        {"asset", unknown(create_asset(nullptr, {}, {}, true)), {iid_node, iid_asset, iid_asset_node, iid_model_asset}, {iid_geometry}},
    };
    for (const auto& c : cases) {
        for (const auto& iid : c.answers)
            EXPECT_TRUE(unknown::query(c.node, iid)) << c.what << " should answer " << iid.str();
        for (const auto& iid : c.refuses)
            EXPECT_FALSE(unknown::query(c.node, iid)) << c.what << " should refuse " << iid.str();
    }
    // A geometry is its own instance; a sphere's box follows its radius.
    auto sphere = create_sphere(plexo::make_uany_map({{sp::_radius_, 2.f}}));
    auto as_instance = iptr<i_geometry_instance_t>::query(sphere, iid_geometry_instance);
    ASSERT_TRUE(as_instance);
    EXPECT_EQ(as_instance->get_geometry(), sphere);
    // Only the maximum corner is checked: radius 2 gives (2, 2, 2).
    EXPECT_EQ(sphere->get_bounds().max, (math::vec3f{2.f, 2.f, 2.f}));

    // A hair's box holds its control points grown by their radii; points that are not
    // finite are left out of it.
    curve_arrays_t curves;
    // Each vertex is x, y, z and a radius. Point (0,0,0) with radius 0.5 gives min -0.5 on every
    // axis. Point (1,2,3) with radius 0.25 gives max (1.25, 2.25, 3.25). The NaN point with radius
    // 1 must not widen either corner.
    curves.vertices = {{0.f, 0.f, 0.f, 0.5f}, {1.f, 2.f, 3.f, 0.25f}, {std::nanf(""), 0.f, 0.f, 1.f}};
    curves.indices = {0};
    curves.curve_ids = {0};
    const box_t hair = create_hair(nullptr, curves)->get_bounds();
    EXPECT_EQ(hair.min, (math::vec3f{-0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(hair.max, (math::vec3f{1.25f, 2.25f, 3.25f}));
    // A mesh with no positions has an empty box.
    EXPECT_TRUE(create_mesh(nullptr, {}, {}, {}, {}, {}, {})->get_bounds().empty());
}

} // namespace

namespace {

TEST(resource_paths, resolve_against_base_and_search_folders)
{
    namespace fs = std::filesystem;
    // The random suffix keeps runs from sharing a folder, and the tree is removed at the end.
    const fs::path root = fs::temp_directory_path() / ("scenix_paths_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "project" / "maps");
    fs::create_directories(root / "library");
    // The files only need to exist; their content does not matter.
    std::ofstream(root / "project" / "maps" / "wood.png") << "x";
    std::ofstream(root / "library" / "sky.hdr") << "x";

    auto graph = create_scenix();
    graph->set_base_folder(root / "project");
    graph->set_search_folders({root / "library"});
    const plexo::iptr<plexo::i_unknown_t> none;
    struct case_t {
        fs::path given, expected;
    };
    // Resolution order, as the cases show: the base folder first, then the search folders. A file
    // found nowhere resolves against the base folder, and an absolute path is kept. The
    // expectations are compared after lexically_normal.
    const case_t cases[] = {
        {"maps/wood.png", root / "project/maps/wood.png"},   // in the base folder
        {"sky.hdr", root / "library/sky.hdr"},               // found in a search folder
        {"missing.png", root / "project/missing.png"},       // nowhere: against the base folder
        {root / "library/sky.hdr", root / "library/sky.hdr"}, // absolute paths stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(graph->resolve_path(c.given, none), c.expected.lexically_normal()) << c.given;
    // make_resource_path makes a path under the base folder relative and leaves other paths
    // absolute, including files in search folders.
    EXPECT_EQ(graph->make_resource_path(root / "project/maps/wood.png"), fs::path("maps/wood.png"));
    EXPECT_EQ(graph->make_resource_path(root / "library/sky.hdr"), root / "library/sky.hdr");

    // init empties the graph.
    graph->add_path_nodes({graph->make_path_node({plexo::ustring("A")}, create_group_node(nullptr))});
    graph->set_current_camera_path({plexo::ustring("A")});
    graph->init();
    EXPECT_TRUE(graph->get_path_nodes()->empty());
    EXPECT_TRUE(graph->get_current_camera_path().empty());
    fs::remove_all(root);
}

} // namespace
