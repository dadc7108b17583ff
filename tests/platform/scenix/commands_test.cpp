/*
 * Checks the undoable scene commands against a small fixed scene. Each parameterised case builds a
 * command, runs it through a command manager and snapshots the index and the watched node's maps
 * before and after. It then requires undo, redo and undo again to return exactly those snapshots.
 * The fixture logs every path-node and graph callback as a string, so each case can also state
 * which notifications its execution sends, and in what order. Separate tests cover undo after an
 * outside removal, a failing add that leaves no trace or undo entry, the factories' argument
 * checks and the interfaces a command answers.
 */
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace scenix;
namespace sp = scenix::params;

// Builds a path_t from plain names in the given order; for example, P({"Group", "a"}) gives a
// two-element path, and an empty list gives an empty path.
path_t P(std::initializer_list<const char*> names)
{
    path_t p;
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// What a test compares between steps: the index's path nodes and the maps of one path
// node and of the graph, all by identity.
struct state_t {
    // The index is copied into a vector, so equality compares the node pointers element by element
    // and in index order.
    std::vector<path_node_ptr> index;
    map_ptr node_params, material, transform, graph_params;
    friend bool operator==(const state_t&, const state_t&) = default;
};

// /Group (geometry group), /Group/a, /Group/a/x, /Group/b (instances), /Cam, /Cam/Camera.
class command_test : public ::testing::Test {
public:
    // Callbacks are registered only after add_path_nodes, so the adds made during set-up never
    // reach kinds; each case sees only the notifications of its own execution.
    void SetUp() override
    {
        graph = create_scenix();
        ASSERT_TRUE(command::create_command_manager({}, command::iid_command_manager, manager.out()));
        group = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Group")}}, {}, 1, 0, 0);
        // Only a gets a material (the default principled one); x and b get none.
        a = create_geometry_instance_path_node(graph, P({"Group", "a"}), create_sphere(nullptr), {}, make_default_material(sp::_principled_));
        x = create_geometry_instance_path_node(graph, P({"Group", "a", "x"}), create_sphere(nullptr), {}, {});
        b = create_geometry_instance_path_node(graph, P({"Group", "b"}), create_sphere(nullptr), {}, {});
        holder = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam")}}, {}, 0, 1, 0);
        // camera is built under /Cam but never added: the add case inserts it, and
        // remove_ignores_absent_nodes uses it as a node that is not in the graph.
        camera = create_camera_path_node(graph, holder->get_path(), {{sp::_type_, sp::_perspective_}}, {});
        graph->add_path_nodes({group, a, x, b, holder});
        // Each path-node notification is logged as "node:<type as int>:<node count>"; for example,
        // one notification covering two nodes of type 1 becomes "node:1:2".
        graph->register_path_node_callback([this](PathNodeCallbackType type, const path_node_set_t& nodes) {
            kinds.push_back("node:" + std::to_string(int(type)) + ":" + std::to_string(nodes.size()));
        });
        // Graph-level notifications are logged as "graph:<type as int>", with no node count.
        graph->register_scenix_callback([this](ScenixCallbackType type) { kinds.push_back("graph:" + std::to_string(int(type))); });
    }

    // Takes a snapshot of the graph's index and its parameter map, together with the watched
    // node's three maps. It is called before and after execution so that undo and redo can be
    // checked with the defaulted operator==.
    state_t state(const path_node_ptr& watched) const
    {
        const auto index = graph->get_path_nodes();
        return {std::vector<path_node_ptr>(index->begin(), index->end()), watched->get_node_params(), watched->get_material_params(),
                watched->get_transform_params(), graph->get_params()};
    }

    plexo::iptr<i_scenix_t> graph;
    plexo::iptr<command::i_command_manager_t> manager;
    path_node_ptr group, a, x, b, holder, camera;
    std::vector<std::string> kinds;
};

// name becomes the test-name suffix, make builds the command from the fixture, watched picks the
// node whose maps are snapshotted, check inspects the before and after snapshots, and
// execute_kinds is the exact, ordered notification log expected from execution.
struct command_case_t {
    const char* name;
    std::function<plexo::iptr<command::i_command_t>(command_test&)> make;
    std::function<path_node_ptr(command_test&)> watched;
    std::function<void(command_test&, const state_t& before, const state_t& after)> check;
    std::vector<std::string> execute_kinds; // callbacks of the execution
};

class CommandKinds : public command_test, public ::testing::WithParamInterface<command_case_t> {};

// The command is created before the first snapshot is taken, so creating a command must not itself
// change the graph. Only the execution's callbacks are compared; undo and redo are checked through
// state alone.
TEST_P(CommandKinds, ExecuteUndoRedoGiveTheExpectedIndexAndMapsAndTellTheGraphsListeners)
{
    const auto& c = GetParam();
    const auto command = c.make(*this);
    const auto watched = c.watched(*this);
    const state_t before = state(watched);

    manager->execute_and_record(command, {});
    const state_t after = state(watched);
    c.check(*this, before, after);
    EXPECT_EQ(kinds, c.execute_kinds);

    // Undo, redo, undo: redo must give back the very snapshot taken after execution, and a second
    // undo must again match the state before it.
    manager->undo();
    EXPECT_EQ(state(watched), before);
    manager->redo();
    EXPECT_EQ(state(watched), after);
    manager->undo();
    EXPECT_EQ(state(watched), before);
}

// Returns all with every member of gone erased, keeping the original order; members of gone that
// are not in all are simply ignored.
std::vector<path_node_ptr> without(std::vector<path_node_ptr> all, const path_node_set_t& gone)
{
    std::erase_if(all, [&](const path_node_ptr& n) { return gone.count(n) != 0; });
    return all;
}

// The last argument turns each case's name into its test-name suffix, for example
// Scene/CommandKinds.add/….
INSTANTIATE_TEST_SUITE_P(
    Scene, CommandKinds,
    testing::Values(
        command_case_t{"add",
                       [](command_test& t) { return create_node_command(t.graph, node_command_add, {t.camera}); },
                       [](command_test& t) { return t.camera; },
                       [](command_test& t, const state_t& before, const state_t& after) {
                           // Adding camera grows the index by exactly one, and looking up
                           // /Cam/Camera returns that same object.
                           EXPECT_EQ(after.index.size(), before.index.size() + 1);
                           EXPECT_EQ(t.graph->get_path_nodes()->find(P({"Cam", "Camera"})), t.camera);
                       },
                       {"node:0:1", "node:4:1"}},
        command_case_t{"remove_takes_the_subtree",
                       [](command_test& t) { return create_node_command(t.graph, node_command_remove, {t.a}); },
                       [](command_test& t) { return t.a; },
                       [](command_test& t, const state_t& before, const state_t& after) {
                           // Removing a also takes its child x: the index loses both, and one
                           // notification reports two nodes ("node:1:2").
                           EXPECT_EQ(after.index, without(before.index, {t.a, t.x}));
                       },
                       {"node:1:2", "node:4:1"}},
        command_case_t{"remove_ignores_absent_nodes",
                       [](command_test& t) { return create_node_command(t.graph, node_command_remove, {t.camera, t.b}); },
                       [](command_test& t) { return t.b; },
                       [](command_test& t, const state_t& before, const state_t& after) {
                           // camera was never added, so only b leaves the index, and the
                           // notification counts a single node.
                           EXPECT_EQ(after.index, without(before.index, {t.b}));
                       },
                       {"node:1:1", "node:4:1"}},
        command_case_t{"node_params",
                       [](command_test& t) {
                           // Replaces b's node parameters; the checks below require its material
                           // and the index to stay as they were.
                           return create_node_params_command(t.graph, node_params_command_node, t.b, t.b->get_node_params(),
                                                             t.graph->make_params({{sp::_visible_, false}}));
                       },
                       [](command_test& t) { return t.b; },
                       [](command_test& t, const state_t& before, const state_t& after) {
                           EXPECT_EQ(after.node_params, t.graph->make_params({{sp::_visible_, false}}));
                           EXPECT_EQ(after.material, before.material);
                           EXPECT_EQ(after.index, before.index);
                       },
                       {"node:3:1"}},
        command_case_t{"material",
                       [](command_test& t) {
                           // a already holds the default principled material, so the replacement
                           // map has the same content as the old one.
                           return create_node_params_command(t.graph, node_params_command_material, t.a, t.a->get_material_params(),
                                                             t.graph->make_params(make_default_material(sp::_principled_)));
                       },
                       [](command_test& t) { return t.a; },
                       [](command_test& t, const state_t& before, const state_t& after) {
                           EXPECT_EQ(after.material, t.graph->make_params(make_default_material(sp::_principled_)));
                           EXPECT_EQ(after.node_params, before.node_params);
                       },
                       {"node:3:1"}},
        command_case_t{"transform_tells_the_subtree",
                       [](command_test& t) {
                           // Changing group's transform notifies four nodes in one notification,
                           // matching group plus its three descendants a, x and b.
                           return create_node_params_command(
                               t.graph, node_params_command_transform, t.group, t.group->get_transform_params(),
                               t.graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f(1.f, 2.f, 3.f)}}));
                       },
                       [](command_test& t) { return t.group; },
                       [](command_test& t, const state_t&, const state_t& after) {
                           EXPECT_EQ(after.transform,
                                     t.graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f(1.f, 2.f, 3.f)}}));
                           // x sits two levels below group and inherits group's new translation,
                           // so its origin maps to (1, 2, 3).
                           EXPECT_EQ(transform_point(t.x->get_world_matrix(), {0.f, 0.f, 0.f}), math::vec3f(1.f, 2.f, 3.f));
                       },
                       {"node:2:4"}},
        command_case_t{"scenix_params",
                       [](command_test& t) {
                           // Action 0 is the value accepted here, while 1 is rejected in the
                           // factory test. Only the graph's parameter map changes, which gives a
                           // single "graph:0" notification and no node notification.
                           return create_scenix_params_command(t.graph, 0, t.graph->get_params(),
                                                               t.graph->make_params({{sp::_background_, any_map{}}}));
                       },
                       [](command_test& t) { return t.a; },
                       [](command_test& t, const state_t&, const state_t& after) {
                           EXPECT_EQ(after.graph_params, t.graph->make_params({{sp::_background_, any_map{}}}));
                       },
                       {"graph:0"}}),
    [](const testing::TestParamInfo<command_case_t>& info) { return std::string(info.param.name); });

// The undo restores a and x, which the command removed, but b stays out because it was removed
// directly after the command ran.
TEST_F(command_test, RemovalUndoneBringsBackOnlyWhatItRemoved)
{
    const auto remove = create_node_command(graph, node_command_remove, {a});
    manager->execute_and_record(remove, {});
    // A path node that left the graph by other means after the removal stays out.
    graph->remove_path_nodes({b});
    manager->undo();
    const auto index = graph->get_path_nodes();
    EXPECT_EQ(index->find(P({"Group", "a"})), a);
    EXPECT_EQ(index->find(P({"Group", "a", "x"})), x);
    EXPECT_EQ(index->find(P({"Group", "b"})), nullptr);
}

TEST_F(command_test, AddingAPathThatIsTakenFailsAndChangesNothing)
{
    const auto again = create_node_command(graph, node_command_add, {a});
    const auto index = graph->get_path_nodes();
    // a is already in the graph, so the add throws. The index snapshot object is unchanged, and
    // nothing is recorded, so peek_undo returns null.
    EXPECT_THROW(manager->execute_and_record(again, {}), std::invalid_argument);
    EXPECT_EQ(graph->get_path_nodes(), index);
    EXPECT_EQ(manager->peek_undo(), nullptr);
}

TEST_F(command_test, FactoriesRefuseUnknownActionsAndMissingArguments)
{
    // Action values cast from numbers outside the named actions, a null graph or a null path node
    // each make the factory throw invalid_argument.
    EXPECT_THROW(create_node_command(graph, NodeCommandAction(2), {a}), std::invalid_argument);
    EXPECT_THROW(create_node_command(nullptr, node_command_add, {a}), std::invalid_argument);
    EXPECT_THROW(create_node_params_command(graph, NodeParamsCommandAction(3), a, {}, {}), std::invalid_argument);
    EXPECT_THROW(create_node_params_command(graph, node_params_command_node, nullptr, {}, {}), std::invalid_argument);
    EXPECT_THROW(create_scenix_params_command(graph, 1, {}, {}), std::invalid_argument);
}

TEST_F(command_test, ACommandAnswersTheCommandIdOnly)
{
    const auto c = create_node_command(graph, node_command_add, {camera});
    // A query for the command interface succeeds, while a query for the base unknown interface
    // returns nothing.
    EXPECT_TRUE(plexo::iptr<command::i_command_t>::query(c, command::iid_command));
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(c, plexo::iid_unknown));
}

} // namespace
