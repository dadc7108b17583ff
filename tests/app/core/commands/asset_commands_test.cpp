/*
 * Checks the scene commands (delete, group, ungroup, hide, unhide all, two-point perspective).
 * Each is built by a `make_*_command` function from the app manager's graph, selection and
 * settings, then executed and recorded by a command manager. Each successful command must undo in
 * one step and bring back the very same path nodes and the selection. A refusal returns a null
 * command, shows exactly one error box, records nothing and changes nothing. The fixture routes
 * message boxes to a handler that stores them and answers OK, and restores the previous handler
 * when the test ends.
 */
#include "app/core/commands/asset_commands.h"
#include "app/core/commands/camera_commands.h"
#include "app/core/commands/visibility_commands.h"

#include "app/core/application/app_manager.h"
#include "app/core/camera/camera_view.h"
#include "app/core/core_test_support.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/scene_graph_test_support.h"

#include "scenix/lookup.h"
#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace graph_test;
using set_t = scenix::path_node_set_t;

// One message box as the handler received it, stored as UTF-8 so it can be compared with plain
// literals.
struct box_seen_t {
    std::string message, caption;
    long style;
};

// A document with a graph, the command manager and message boxes answered here.
class SceneEdits : public ::testing::Test {
protected:
    SceneEdits()
    {
        app.scene_graph = graph;
        EXPECT_TRUE(command::create_command_manager(nullptr, command::iid_command_manager, commands.out()));
        // Boxes are stored instead of shown, and answered with OK so no test waits for a click.
        previous = app::set_message_box_handler([this](const wxString& m, const wxString& c, long s) {
            boxes.push_back({m.utf8_string(), c.utf8_string(), s});
            return wxOK;
        });
    }
    // The old handler is put back so that a later test does not write into this destroyed fixture.
    ~SceneEdits() override { app::set_message_box_handler(previous); }

    void select(const set_t& s) { app.set_selection(s); }
    void run(const plexo::iptr<command::i_command_t>& c)
    {
        ASSERT_TRUE(c);
        // Running through the command manager records the command, so `undo` and `peek_undo` see
        // it.
        commands->execute_and_record(c, {});
    }
    scenix::path_node_ptr at(const scenix::path_t& p) const { return scenix::find_path_node(graph, p); }
    std::vector<scenix::path_node_ptr> all() const
    {
        const auto index = graph->get_path_nodes();
        // A snapshot of the path node index in its own order, so comparing two snapshots checks
        // the same nodes in the same order.
        return {index->begin(), index->end()};
    }
    // The refusal seen, and that nothing was made or changed.
    void expect_refused(const plexo::iptr<command::i_command_t>& c, const char* message)
    {
        EXPECT_FALSE(c);
        // Exactly one box, with an Error caption and the OK and error-icon style; the boxes are
        // cleared so the next row starts from none.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, message);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].style, wxOK | wxICON_ERROR);
        // Nothing left on the undo stack proves that the refusal recorded no step.
        EXPECT_FALSE(commands->peek_undo());
        boxes.clear();
    }

    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    app::app_manager_t app{nullptr};
    plexo::iptr<command::i_command_manager_t> commands;
    app::message_box_handler_t previous;
    std::vector<box_seen_t> boxes;
};

// ---- Delete

TEST_F(SceneEdits, DeleteRefusesWithoutAnAsset)
{
    const auto loose = add_box(graph, path({"Loose"}));
    select({loose});
    const auto before = all();
    // A loose box is not an asset, so Delete refuses it.
    expect_refused(app::make_delete_command(app), "No asset selected. Please select one or more assets first.");
    EXPECT_EQ(all(), before);
}

TEST_F(SceneEdits, DeleteOfTwoAssetsUndoesInOneStep)
{
    const auto a = add_asset(graph, path({"A"}));
    const auto a_box = add_box(graph, path({"A", "Box"}));
    const auto b = add_asset(graph, path({"B"}));
    const auto kept = add_box(graph, path({"Kept"}));
    const auto before = all();
    select({a, b});
    run(app::make_delete_command(app));
    // Deleting asset A takes its child box with it, so only the loose Kept box remains.
    EXPECT_EQ(all(), std::vector<scenix::path_node_ptr>{kept});
    EXPECT_TRUE(app.selection.empty());

    commands->undo();
    // Pointer equality: undo restores the same path node objects, not copies.
    EXPECT_EQ(all(), before) << "the very path nodes come back";
    EXPECT_EQ(app.selection, (set_t{a, b}));
    EXPECT_EQ(app.selected_assets, (set_t{a, b}));
    // An empty undo stack after a single undo shows that both deletions were one recorded step.
    EXPECT_FALSE(commands->peek_undo()) << "one step";
    (void)a_box;
}

// ---- Group

TEST_F(SceneEdits, GroupRefusals)
{
    const auto a = add_asset(graph, path({"A"}));
    const auto nested = add_asset(graph, path({"A", "N"}));
    const auto b = add_asset(graph, path({"B"}));
    // The trailing true makes Model the asset that the third row names as the main asset.
    const auto model = add_asset(graph, path({"Model"}), {}, true);
    const auto loose = add_box(graph, path({"Loose"}));
    struct row_t {
        const char* what;
        set_t selection;
        const char* message;
    };
    // One refusal per row: a box that is not an asset, two assets under different parents, and a
    // selection that holds the main asset.
    const row_t rows[] = {
        {"no asset", {loose}, "No asset selected. Please select one or more assets first."},
        {"different parents", {nested, b}, "Assets can be grouped only if they are siblings in the scene hierarchy."},
        {"the main asset", {b, model}, "The selectation contain the main asset, which can't be put in a group."},
    };
    const auto before = all();
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        select(r.selection);
        expect_refused(app::make_group_command(app), r.message);
        EXPECT_EQ(all(), before);
    }
    (void)a;
}

TEST_F(SceneEdits, GroupMovesTopLevelSiblingsIntoANewGroupAndUndoes)
{
    const auto a = add_asset(graph, path({"A"}));
    const auto a_box = add_box(graph, path({"A", "Box"}));
    const auto b = add_asset(graph, path({"B"}), scenix::translation_matrix({3.f, 0.f, 0.f}));
    const auto before = all();
    select({a, b});
    run(app::make_group_command(app));

    const auto group = at(path({"i"}));
    ASSERT_TRUE(group);
    // The new group sits at branch i, answers the asset group interface, is named Group and has an
    // empty file path.
    EXPECT_TRUE(plexo::iptr<plexo::i_unknown_t>::query(group->get_node(), scenix::iid_asset_group));
    EXPECT_EQ(app::get_param<std::string>(group->get_params(), sp::_name_), "Group");
    EXPECT_EQ(app::get_param<std::string>(group->get_params(), sp::_file_path_), "");
    const auto moved_box = at(path({"i", "A", "Box"}));
    ASSERT_TRUE(moved_box);
    EXPECT_EQ(moved_box->get_node(), a_box->get_node()) << "same node";
    // The group gets an identity placement, so B's world matrix is the same before and after the
    // move.
    EXPECT_EQ(at(path({"i", "B"}))->get_world_matrix(), b->get_world_matrix()) << "an identity group moves nothing";
    EXPECT_FALSE(at(path({"A"})));
    // After grouping, the selection holds the group and every node that moved, at their new paths.
    EXPECT_EQ(app.selection, (set_t{group, at(path({"i", "A"})), moved_box, at(path({"i", "B"}))}));

    commands->undo();
    EXPECT_EQ(all(), before);
    EXPECT_EQ(app.selection, (set_t{a, b}));
}

TEST_F(SceneEdits, GroupingTwiceMakesTwoGroups)
{
    const auto a = add_asset(graph, path({"A"}));
    const auto b = add_asset(graph, path({"B"}));
    select({a});
    run(app::make_group_command(app));
    select({b});
    run(app::make_group_command(app));
    ASSERT_TRUE(at(path({"i", "A"})));
    // The second group takes the next free branch name, i1, and the name Group-1.
    ASSERT_TRUE(at(path({"i1", "B"})));
    EXPECT_EQ(app::get_param<std::string>(at(path({"i1"}))->get_params(), sp::_name_), "Group-1");
}

// ---- Ungroup

TEST_F(SceneEdits, UngroupRefusals)
{
    const auto g = add_group(graph, path({"G"}));
    add_box(graph, path({"G", "Box"}));
    const auto plain = add_asset(graph, path({"Plain"}));
    // The first argument of `srt_matrix` is the scale, so Flat has zero size in y.
    const auto flat = add_group(graph, path({"Flat"}), scenix::srt_matrix({1.f, 0.f, 1.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}));
    add_box(graph, path({"Flat", "Box"}));
    // Holder has zero scale on every axis, so the group below it inherits a placement with no
    // size.
    const auto holder = add_asset(graph, path({"Holder"}), scenix::srt_matrix({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}));
    const auto under_flat = add_group(graph, path({"Holder", "G"}));
    add_box(graph, path({"Holder", "G", "Box"}));
    const auto g2 = add_group(graph, path({"G2"}));
    // G2 itself is fine, but its child Thin has a z scale of 0.
    const auto flat_child = add_asset(graph, path({"G2", "Thin"}), scenix::srt_matrix({1.f, 1.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}));
    const char* const degenerate =
        "This group can't be ungrouped: its placement or that of one of its assets has no size in some direction.";
    struct row_t {
        const char* what;
        set_t selection;
        const char* message;
    };
    const row_t rows[] = {
        {"nothing", {}, "No asset selected. Please select one or more assets first."},
        {"a plain asset among groups", {g, plain, g2}, "Only asset groups can be ungrouped. Please select only asset groups."},
        {"a group of zero scale", {flat}, degenerate},
        {"under a parent of zero scale", {under_flat}, degenerate},
        {"a child whose own matrix is flat", {g2}, degenerate},
    };
    const auto before = all();
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        select(r.selection);
        expect_refused(app::make_ungroup_command(app), r.message);
        EXPECT_EQ(all(), before);
        for (const auto& n : all()) {
            const auto q = n->get_transform_params();
            // A refused ungroup writes no transform type into any node.
            EXPECT_FALSE(q && q->get().count(sp::_xform_type_)) << "nothing written";
        }
    }
    (void)holder, (void)flat_child;
}

TEST_F(SceneEdits, UngroupTakesTheGroupsPlacementIntoItsChildren)
{
    const auto g = add_group(graph, path({"G"}), scenix::translation_matrix({15.f, 0.f, 0.f}));
    add_box(graph, path({"G", "Box"}));
    select({g});
    run(app::make_ungroup_command(app));
    const auto lifted = at(path({"i"}));
    ASSERT_TRUE(lifted);
    EXPECT_FALSE(at(path({"G"})));
    const plexo::any_map q = lifted->get_transform_params()->get();
    // The lifted child takes the group's translation of 15 as an SRT with rotation 0 and scale 1.
    EXPECT_EQ(app::get_param<plexo::ustring>(q, sp::_xform_type_), sp::_srt_);
    EXPECT_EQ(app::get_param<vec3f>(q, sp::_translation_), vec3f(15.f, 0.f, 0.f));
    EXPECT_EQ(app::get_param<vec3f>(q, sp::_rotation_), vec3f(0.f, 0.f, 0.f));
    EXPECT_EQ(app::get_param<vec3f>(q, sp::_scale_), vec3f(1.f, 1.f, 1.f));
    EXPECT_EQ(app.selection, set_t{lifted});
}

TEST_F(SceneEdits, UngroupOfAMirroringGroupGivesANegativeXScale)
{
    // A y scale of -1 under a 30° turn about z mirrors the group, and ungrouping must express that
    // mirror in the child's own SRT.
    const auto g = add_group(graph, path({"G"}), scenix::srt_matrix({1.f, -1.f, 1.f}, {0.f, 0.f, 30.f}, {0.f, 0.f, 0.f}));
    add_box(graph, path({"G", "Box"}));
    select({g});
    run(app::make_ungroup_command(app));
    const vec3f scale = app::get_param<vec3f>(at(path({"i"}))->get_transform_params(), sp::_scale_);
    // The mirror comes out on x (negative scale) while y stays positive.
    EXPECT_LT(scale[0], 0.f);
    EXPECT_GT(scale[1], 0.f);
}

// Every descendant keeps its world matrix; one undo brings back the very same path
// nodes and the selection.
TEST_F(SceneEdits, UngroupKeepsTheWorldAndUndoesInOneStep)
{
    const auto parent = add_asset(graph, path({"P"}), scenix::srt_matrix({2.f, 2.f, 2.f}, {0.f, 0.f, 90.f}, {1.f, 0.f, 0.f}));
    const auto g1 = add_group(graph, path({"P", "g1"}), scenix::srt_matrix({1.f, 3.f, 1.f}, {10.f, 20.f, 30.f}, {0.f, 4.f, 0.f}));
    const auto g2 = add_group(graph, path({"P", "g2"}), scenix::srt_matrix({-1.f, 1.f, 1.f}, {0.f, 45.f, 0.f}, {0.f, 0.f, 2.f}));
    // This box already holds the branch name i1, so the lifted children must skip it.
    add_box(graph, path({"P", "i1"})); // a sibling already called i1
    const auto x = add_asset(graph, path({"P", "g1", "x"}), scenix::srt_matrix({1.f, 1.f, 1.f}, {0.f, 30.f, 0.f}, {5.f, 0.f, 0.f}));
    const auto x_deep = add_box(graph, path({"P", "g1", "x", "deep"}));
    x_deep->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(0.f, 1.f, 0.f)}}));
    const auto y = add_box(graph, path({"P", "g1", "y"}));
    const auto z = add_asset(graph, path({"P", "g2", "z"}));
    z->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_rotation_, vec3f(0.f, 0.f, 15.f)}}));
    const auto before = all();
    std::map<scenix::path_node_ptr, scenix::matrix_t> world;
    for (const auto& n : before)
        world[n] = n->get_world_matrix();
    const auto deep_params = x_deep->get_transform_params();
    select({g1, g2});

    run(app::make_ungroup_command(app));
    // Branch names continue across both groups and skip the sibling's i1.
    std::set<std::string> branches;
    for (const auto& n : scenix::find_child_path_nodes(graph, path({"P"})))
        branches.insert(n->get_path().back().string());
    // The three lifted children, x, y and z, take i, i2 and i3, and the existing i1 stays.
    EXPECT_EQ(branches, (std::set<std::string>{"i", "i1", "i2", "i3"}));
    EXPECT_FALSE(at(path({"P", "g1"})));
    EXPECT_FALSE(at(path({"P", "g2"})));
    for (const auto& [old_node, old_world] : world) {
        if (old_node == g1 || old_node == g2)
            continue;
        // Each node must be found in exactly one place after the ungroup, and its world matrix
        // must match the old one to within 1e-5.
        const auto places = graph->get_path_nodes()->find(old_node->get_node().get());
        ASSERT_EQ(places.size(), 1u) << scenix::to_string(old_node->get_path());
        const scenix::matrix_t now = places[0]->get_world_matrix();
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(now.c[c][k], old_world.c[c][k], 1e-5f) << scenix::to_string(old_node->get_path());
    }
    // A deeper descendant keeps its name and its own path parameters below its new branch.
    const auto deep_now = graph->get_path_nodes()->find(x_deep->get_node().get())[0];
    EXPECT_EQ(deep_now->get_path().back().string(), "deep");
    // deep now lives at P, its new branch, deep: three path segments, with its name unchanged.
    EXPECT_EQ(deep_now->get_path().size(), 3u);
    // Pointer equality shows that deep's own transform params object was kept as it was, not
    // rebuilt.
    EXPECT_EQ(deep_now->get_transform_params(), deep_params);
    EXPECT_EQ(app.selection.size(), 4u) << "x, deep, y and z are selected";

    commands->undo();
    EXPECT_EQ(all(), before);
    EXPECT_EQ(app.selection, (set_t{g1, g2}));
    (void)parent, (void)y;
}

// ---- Hide and Unhide All

bool visible(const scenix::path_node_ptr& n)
{
    // A node with no visible parameter counts as visible.
    bool v = true;
    app::try_get_param(n->get_params(), sp::_visible_, v);
    return v;
}

TEST_F(SceneEdits, HideIsOneStepThatClearsTheSelection)
{
    const auto a = add_box(graph, path({"a"}));
    const auto b = add_box(graph, path({"b"}));
    const auto c = add_box(graph, path({"c"}));
    const auto asset = add_asset(graph, path({"Asset"}));
    select({a, b, c, asset});
    run(app::make_hide_command(app));
    // The three boxes become hidden and the selection is cleared.
    EXPECT_FALSE(visible(a) || visible(b) || visible(c));
    EXPECT_TRUE(app.selection.empty());
    commands->undo();
    EXPECT_TRUE(visible(a) && visible(b) && visible(c));
    EXPECT_EQ(app.selection, (set_t{a, b, c, asset}));
    // One undo brings back both the visibility and the selection, and leaves no further step.
    EXPECT_FALSE(commands->peek_undo());

    select({asset});
    // With only the asset selected there is no geometry to hide, so the command is null and no
    // error box is shown.
    EXPECT_FALSE(app::make_hide_command(app)) << "no geometry selected: nothing";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SceneEdits, UnhideAllShowsEveryHiddenInstanceOnly)
{
    const auto a = add_box(graph, path({"a"}));
    const auto b = add_box(graph, path({"b"}));
    const auto c = add_box(graph, path({"c"}));
    // With nothing hidden, Unhide All gives a null command and records nothing.
    EXPECT_FALSE(app::make_unhide_all_command(app)) << "nothing hidden: nothing recorded";

    select({a, b});
    run(app::make_hide_command(app));
    select({c});
    // Only a and b are hidden here; selecting c shows that Unhide All ignores the selection.
    run(app::make_unhide_all_command(app));
    EXPECT_TRUE(visible(a) && visible(b) && visible(c));
    EXPECT_EQ(app.selection, set_t{c}) << "the selection stays";
    commands->undo();
    // Undo hides a and b again.
    EXPECT_FALSE(visible(a) || visible(b));
}

} // namespace

namespace {

// ---- Two-point perspective of the current camera

TEST_F(SceneEdits, TwoPointPerspectiveCommandLevelsTheCurrentCameraAndUndoes)
{
    const float pitch = 20.f * 3.14159265f / 180.f;
    const vec3f eye(0.f, 0.f, 1.f);
    // The camera looks 20° above the horizontal from a height of 1, with its target 5 away.
    const scenix::path_t holder = add_camera(graph, {},
                                             {{sp::_xform_type_, sp::_lookat_},
                                              {sp::_eye_, eye},
                                              {sp::_target_, eye + vec3f(0.f, std::cos(pitch), std::sin(pitch)) * 5.f},
                                              {sp::_up_, vec3f(0.f, 0.f, 1.f)}});
    EXPECT_FALSE(app::make_two_point_perspective_command(app)) << "no current camera in the document";
    // Naming the holder path as the current sensor makes this camera the one the command acts on.
    app.document_settings[app::document_key::current_sensor] = scenix::path_to_any_vector(holder);
    const auto transform = at(holder);
    const auto camera = scenix::find_child_path_node(graph, holder);
    const auto old_transform = transform->get_transform_params();

    run(app::make_two_point_perspective_command(app));
    vec3f e, t, u;
    ASSERT_TRUE(app::get_camera_view(transform->get_transform_params()->get(), 0, e, t, u));
    EXPECT_NEAR(t[2], eye[2], 1e-5f);
    // As in the view test, the vertical shift is tan(20°)/tan(15°) ≈ 1.358, and the target is
    // brought down to eye height.
    EXPECT_NEAR(scenix::get(camera->get_params()->get(), sp::_center_, 0.f, vec2f(0.f, 0.f))[1], 1.358f, 0.001f);

    commands->undo();
    // Undo puts back the same transform params object and a lens center y of 0; the fallback of 9
    // would show instead if the center key were missing.
    EXPECT_EQ(transform->get_transform_params(), old_transform);
    EXPECT_EQ(scenix::get(camera->get_params()->get(), sp::_center_, 0.f, vec2f(9.f, 9.f))[1], 0.f);
}

} // namespace
