// The selection manager's groups: layers found in the scene graph, saved selections in the
// document settings, their rows and paths, and what a set of rows covers and selects.

#include "app/core/outliner/selection_groups.h"

#include "app/core/document/app_keys.h"
#include "app/core/scene_graph_test_support.h"

#include "scenix/factory.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

namespace {

using namespace graph_test;
using app::group_source;
using app::path_set_t;

// A path in the form the document stores it: a vector of any, as path_to_any_vector produces.
std::vector<boost::any> stored(std::initializer_list<const char*> names)
{
    return scenix::path_to_any_vector(path(names));
}

// A transform at `at` whose own parameters hold `layers`.
scenix::path_node_ptr add_layer_holder(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& at,
                                       const app::path_group_list_t& layers)
{
    // The node's name is taken from the last path element, and its own parameters hold the layer
    // list.
    const auto node = scenix::create_transform_node(
        graph->make_params({{sp::_name_, at.back().string()}, {sp::_layers_, layers}}), true, false, false);
    return add(graph, graph->make_path_node(at, node));
}

TEST(SelectionGroups, LayersLieUnderTheFirstTwoNamesOfTheirHolder)
{
    const auto graph = scenix::create_scenix();
    // With no holder there is neither a layer list nor a base path.
    EXPECT_FALSE(app::get_layers(graph).layers) << "no holder";
    EXPECT_TRUE(app::get_layers(graph).base_path.empty());

    add_asset(graph, path({"Model"}));
    add(graph, scenix::create_transform_path_node(graph, path({"Model"}), {{sp::_name_, std::string("Root")}}, {}, 1, 0, 0));
    const app::path_group_list_t layers{app::make_path_group("Walls", {path({"a", "b"}), path({"c"})}),
                                        app::make_path_group("Roof", {})};
    add_layer_holder(graph, path({"Model", "Root", "Layers"}), layers);
    const app::layer_list_t found = app::get_layers(graph);
    // The holder is at Model/Root/Layers, so the base path is its first two names, Model/Root.
    EXPECT_EQ(found.base_path, path({"Model", "Root"}));
    ASSERT_TRUE(found.layers);
    ASSERT_EQ(found.layers->size(), 2u);
    // Each layer path is prefixed with the base path: {a, b} becomes Model/Root/a/b.
    EXPECT_EQ(app::entry_paths(group_source::layer, 0, found, {}),
              (path_set_t{path({"Model", "Root", "a", "b"}), path({"Model", "Root", "c"})}));
    EXPECT_TRUE(app::entry_paths(group_source::layer, 1, found, {}).empty());
    // An index past the list gives an empty set rather than failing.
    EXPECT_TRUE(app::entry_paths(group_source::layer, 2, found, {}).empty()) << "outside the list";

    // A holder at the top has too short a path: no layers at all.
    const auto shallow = scenix::create_scenix();
    add_layer_holder(shallow, path({"Layers"}), layers);
    EXPECT_FALSE(app::get_layers(shallow).layers);
    EXPECT_TRUE(app::get_layers(shallow).base_path.empty());
}

TEST(SelectionGroups, DamagedPathListsLoseOnlyTheirUnreadableElements)
{
    struct row_t {
        const char* what;
        plexo::any_map group;
        std::vector<scenix::path_t> expected;
    };
    const row_t rows[] = {
        {"no paths entry", {{sp::_name_, std::string("A")}}, {}},
        {"paths of another type", {{sp::_paths_, std::string("x")}}, {}},
        {"an element that is no list",
         {{sp::_paths_, std::vector<boost::any>{stored({"a"}), std::string("stray"), stored({"b", "c"})}}},
         {path({"a"}), path({"b", "c"})}},
        {"a list holding no names", {{sp::_paths_, std::vector<boost::any>{std::vector<boost::any>{42}, stored({"d"})}}}, {path({"d"})}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // group_paths reads the paths entry of a group. It keeps every element readable as a list
        // of names and skips the rest, or returns nothing when the entry is missing or of the
        // wrong type.
        EXPECT_EQ(app::group_paths(row.group), row.expected);
    }
}

TEST(SelectionGroups, RowsNameLayersAndSavedSelections)
{
    const app::path_group_list_t layer_list{app::make_path_group("Walls", {})};
    // The layer list is referenced by pointer, so `layer_list` must outlive `layers`.
    const app::layer_list_t layers{path({"M", "R"}), {}, &layer_list};
    // The middle entry is an empty map, which gives a group with no name.
    app::path_group_list_t selections{app::make_path_group("Saved selection", {path({"x"})}), plexo::any_map{},
                                      app::make_path_group("Caf\xE9", {})};
    // Layer rows come first, then the saved selections, each row carrying its index into its own
    // list.
    const auto rows = app::group_rows(layers, selections);
    ASSERT_EQ(rows.size(), 4u);
    // Layer rows get the suffix " (L)".
    EXPECT_EQ(rows[0].text, L"Walls (L)");
    EXPECT_EQ(rows[0].source, group_source::layer);
    EXPECT_EQ(rows[1].text, L"Saved selection");
    EXPECT_EQ(rows[2].text, L"") << "a group without a name";
    // A byte that is not valid UTF-8 shows as a replacement character.
    EXPECT_EQ(rows[3].text, L"Caf\uFFFD");
    // The index is the position in the selections list (2), not the row number (3).
    EXPECT_EQ(rows[3].index, 2u);
    EXPECT_EQ(app::entry_paths(group_source::selection, 0, layers, selections), path_set_t{path({"x"})});
    // Index 3 is past the three saved selections, so the set is empty.
    EXPECT_TRUE(app::entry_paths(group_source::selection, 3, layers, selections).empty());
    // No layers and no saved selections give no rows.
    EXPECT_EQ(app::group_rows({}, {}).size(), 0u);
}

TEST(SelectionGroups, SavedSelectionsReadFromTheDocument)
{
    const app::path_group_list_t saved{app::make_path_group("One", {path({"a"})})};
    EXPECT_EQ(app::saved_selections({{app::document_key::selections, saved}}).size(), 1u);
    EXPECT_TRUE(app::saved_selections({}).empty()) << "a new document has none";
    // A selections entry of the wrong type also reads as none.
    EXPECT_TRUE(app::saved_selections({{app::document_key::selections, 3}}).empty());
}

TEST(SelectionGroups, CoverageAndThePathNodesOfPaths)
{
    const auto graph = scenix::create_scenix();
    const auto a = add_asset(graph, path({"A"}));
    const auto box = add_box(graph, path({"A", "Box"}));
    // paths_of maps each path node to its path.
    const path_set_t selected = app::paths_of({a, box});
    EXPECT_EQ(selected, (path_set_t{path({"A"}), path({"A", "Box"})}));
    // A row counts as covered when every one of its paths is in the selected set.
    EXPECT_TRUE(app::row_covered({path({"A", "Box"})}, selected));
    EXPECT_TRUE(app::row_covered({}, selected)) << "a row without paths is always covered";
    // A single path outside the selected set makes the row uncovered.
    EXPECT_FALSE(app::row_covered({path({"A"}), path({"Gone"})}, selected));
    // path_nodes_at looks up each path and skips those with no path node.
    EXPECT_EQ(app::path_nodes_at(graph, {path({"A", "Box"}), path({"Gone"})}), scenix::path_node_set_t{box});
}

} // namespace
