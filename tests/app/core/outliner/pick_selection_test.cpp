/*
 * Tests how a pick in the viewport becomes a selection. select_picked takes the picked path node
 * and the Shift and Alt states, and fills an output set. With Shift it first asks a question
 * callback to choose among the asset, the same material or one of the path groups. pick_groups
 * lists the prefixes of a hit path, outermost first, each with a label. The fixture builds two
 * nested assets whose boxes share one material, plus one box outside any asset with another
 * material.
 */
#include "app/core/outliner/pick_selection.h"

#include "app/core/scene_graph_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace graph_test;

// Outer (asset) > Inner (asset) > Box, Outer > Side, and two boxes outside any asset;
// Box, Side and Loose share one material.
class PickSelection : public ::testing::Test {
protected:
    PickSelection()
    {
        // The two maps differ only in roughness, and that is enough to keep Other out of Same
        // Material.
        const plexo::any_map wood = {{sp::_type_, sp::_principled_}, {sp::_roughness_, 0.25f}};
        const plexo::any_map steel = {{sp::_type_, sp::_principled_}, {sp::_roughness_, 0.75f}};
        outer = add_asset(graph, path({"Outer"}));
        inner = add_asset(graph, path({"Outer", "Inner"}));
        box = add_box(graph, path({"Outer", "Inner", "Box"}), {-1.f, -1.f, -1.f}, {1.f, 1.f, 1.f}, wood);
        side = add_box(graph, path({"Outer", "Side"}), {-1.f, -1.f, -1.f}, {1.f, 1.f, 1.f}, wood);
        loose = add_box(graph, path({"Loose"}), {-1.f, -1.f, -1.f}, {1.f, 1.f, 1.f}, wood);
        other = add_box(graph, path({"Other"}), {-1.f, -1.f, -1.f}, {1.f, 1.f, 1.f}, steel);
    }

    // `out` starts empty, so the expected set is exactly what select_picked puts in.
    scenix::path_node_set_t click(const scenix::path_node_ptr& picked, bool shift, bool alt, const app::pick_question_t& answer = {})
    {
        scenix::path_node_set_t out;
        app::select_picked(graph, picked, shift, alt, answer, out);
        return out;
    }

    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    scenix::path_node_ptr outer, inner, box, side, loose, other;
};

// Builds a question callback that always returns the given choice and group index, and optionally
// copies the offered groups into `seen`. The pointer is captured by value, so the vector must
// outlive the callback.
app::pick_question_t answer(app::pick_answer_t::kind_t kind, std::size_t group = 0, std::vector<app::pick_group_t>* seen = nullptr)
{
    return [=](const std::vector<app::pick_group_t>& groups) {
        if (seen)
            *seen = groups;
        return app::pick_answer_t{kind, group};
    };
}

TEST_F(PickSelection, ModifierKeysChooseWhatAClickSelects)
{
    using set = scenix::path_node_set_t;
    using k = app::pick_answer_t;
    struct row_t {
        const char* what;
        scenix::path_node_ptr picked;
        bool shift, alt;
        app::pick_question_t ask;
        set expected;
    };
    // Alt selects the innermost asset around the hit with its content. Group 0 is Outer's path and
    // gives Outer's whole subtree; group 1 is Inner's. Shift is handled before Alt.
    const row_t rows[] = {
        {"plain click inside assets", box, false, false, {}, {box}},
        {"Alt: the inner asset's content", box, false, true, {}, {inner, box}},
        {"Alt outside assets: nothing", loose, false, true, {}, {}},
        {"Alt on an asset itself", inner, false, true, {}, {inner, box}},
        {"Shift, Asset", box, true, false, answer(k::asset), {inner, box}},
        {"Shift, Same Material", box, true, false, answer(k::same_material), {box, side, loose}},
        {"Shift, Same Material on no geometry", outer, true, false, answer(k::same_material), {}},
        {"Shift, first group", box, true, false, answer(k::group, 0), {outer, inner, box, side}},
        {"Shift, second group", box, true, false, answer(k::group, 1), {inner, box}},
        {"Shift, closed without a choice", box, true, false, answer(k::none), {}},
        {"Shift wins over Alt", box, true, true, answer(k::none), {}},
        {"no object", nullptr, false, false, {}, {}},
    };
    for (const row_t& r : rows)
        EXPECT_EQ(click(r.picked, r.shift, r.alt, r.ask), r.expected) << r.what;
}

TEST_F(PickSelection, GroupsAlongTheHitPathOutermostFirst)
{
    std::vector<app::pick_group_t> seen;
    click(box, true, false, answer(app::pick_answer_t::none, 0, &seen));
    // Box at Outer/Inner/Box gives one group per path prefix.
    ASSERT_EQ(seen.size(), 3u);
    const char* const labels[] = {"Outer", "Inner", "Box"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].label, labels[i]);
        EXPECT_EQ(seen[i].path.size(), i + 1);
    }
    EXPECT_EQ(seen[2].path, box->get_path()) << "the last entry is the object itself";
}

TEST_F(PickSelection, GroupsSkipPrefixesWithoutPathNodesAndUnnamedOnesShowEmpty)
{
    // A transform without a name is named after its path element: take a geometry.
    const auto unnamed = scenix::create_geometry_instance_node(nullptr, box_geometry({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}));
    graph->add_path_nodes({graph->make_path_node(path({"Bare"}), unnamed)});
    // "missing" has no path node, so only Bare and Deep give groups.
    const auto deep = add_box(graph, path({"Bare", "missing", "Deep"}));
    const auto groups = app::pick_groups(graph, deep->get_path());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].label, "");
    EXPECT_EQ(groups[1].label, "Deep");
}

} // namespace
