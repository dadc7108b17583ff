// The outliner's tree logic over a real scene graph, shown in a recorded view: which items
// exist in which order, lazy expansion and collapse, texts and selection brought up to the
// document, following the graph's own changes, and what selections and renames mean.

#include "app/core/outliner/graph_change_queue.h"
#include "app/core/outliner/outliner_items.h"
#include "app/core/outliner/outliner_tree.h"

#include "app/core/scene_graph_test_support.h"

#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace graph_test;
using app::outliner_item_t;
using set_t = scenix::path_node_set_t;

// A tree of items as a control would hold them, with a count of each kind of call.
class recorded_view_t : public app::outliner_view_t {
public:
    // One control item: its parent (null for a top-level item), the shown text, an icon index,
    // whether it shows an expander, and the path node it stands for. Children hold ids in display
    // order.
    struct item_t {
        outliner_item_t parent = nullptr;
        std::wstring text;
        int image = -1;
        bool container = false;
        scenix::path_node_ptr place;
        std::vector<outliner_item_t> children;
    };

    // Records a new item among `parent`'s children at `index` and returns the item's own address
    // as its id. Because the item lives on the heap, the id stays valid until the item is dropped.
    outliner_item_t insert_item(outliner_item_t parent, std::size_t index, const std::wstring& text, int image, bool container,
                                const scenix::path_node_ptr& place) override
    {
        // `frozen` is the nesting depth of freeze calls, so an update that inserts without
        // freezing the view first fails here.
        EXPECT_GT(frozen, 0) << "changes are made frozen";
        auto& siblings = children_of(parent);
        EXPECT_LE(index, siblings.size());
        auto item = std::make_unique<item_t>(item_t{parent, text, image, container, place, {}});
        outliner_item_t id = item.get();
        // The clamp appends when an index is past the end, after the check above has already
        // reported it.
        siblings.insert(siblings.begin() + std::ptrdiff_t(std::min(index, siblings.size())), id);
        items[id] = std::move(item);
        ++inserts;
        return id;
    }
    // Unlinks the item from its parent's list (or from `top`) and then drops its whole subtree.
    // This counts as one delete however many items go, and items.at throws for an unknown id.
    void delete_item(outliner_item_t id) override
    {
        auto& siblings = children_of(items.at(id)->parent);
        siblings.erase(std::find(siblings.begin(), siblings.end(), id));
        drop(id);
        ++deletes;
    }
    // Drops every child subtree and empties the list, but keeps the item itself; this also counts
    // as one delete.
    void delete_children(outliner_item_t id) override
    {
        for (outliner_item_t child : std::vector<outliner_item_t>(items.at(id)->children))
            drop(child);
        items.at(id)->children.clear();
        ++deletes;
    }
    // Forgets every item and the selection but keeps `expanded`, so the expansion record outlives
    // a clear.
    void delete_all() override
    {
        items.clear();
        top.clear();
        selection.clear();
        ++clears;
    }
    std::wstring text(outliner_item_t id) const override { return items.at(id)->text; }
    void set_text(outliner_item_t id, const std::wstring& text) override
    {
        items.at(id)->text = text;
        ++text_sets;
    }
    // Replaces the whole selection rather than adding to it. Each call counts, even one that
    // repeats the current selection.
    void select(const std::vector<outliner_item_t>& chosen) override
    {
        selection = chosen;
        ++selects;
    }
    // Only records the request; children appear only through insert_item calls from the tree.
    void expand(outliner_item_t id) override { expanded.push_back(id); }
    // Only the outermost of nested freezes is counted, so one update counts once in `freezes`
    // however deeply it nests.
    void freeze() override
    {
        if (frozen++ == 0)
            ++freezes;
    }
    void thaw() override { --frozen; }

    // The texts of an item's children in order.
    std::vector<std::wstring> texts(outliner_item_t parent) const
    {
        std::vector<std::wstring> out;
        // A null parent reads the top-level list.
        for (outliner_item_t child : parent ? items.at(parent)->children : top)
            out.push_back(items.at(child)->text);
        return out;
    }
    // Sorted, so a test compares selections without depending on the order the tree passed to
    // select.
    std::vector<std::wstring> selected_texts() const
    {
        std::vector<std::wstring> out;
        for (outliner_item_t id : selection)
            out.push_back(items.at(id)->text);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The item showing `place`, or null.
    outliner_item_t item_of(const scenix::path_node_ptr& place) const
    {
        for (const auto& [id, item] : items)
            if (item->place == place)
                return id;
        return nullptr;
    }
    // Leaves `frozen` and `expanded` as they are.
    void reset_counts() { inserts = deletes = clears = text_sets = selects = freezes = 0; }

    // Every live item, keyed by its id. `top` holds the top-level ids in display order, and
    // `selection` holds the ids last passed to select, minus any that were dropped since.
    std::map<outliner_item_t, std::unique_ptr<item_t>> items;
    std::vector<outliner_item_t> top;
    std::vector<outliner_item_t> selection;
    // Every id ever passed to expand, in call order; a clear does not reset it.
    std::vector<outliner_item_t> expanded;
    int frozen = 0;
    int inserts = 0, deletes = 0, clears = 0, text_sets = 0, selects = 0, freezes = 0;

private:
    std::vector<outliner_item_t>& children_of(outliner_item_t parent) { return parent ? items.at(parent)->children : top; }
    // Erases the subtree bottom-up and removes each erased id from the selection, so the selection
    // never holds an id with no item. Unlinking `id` from its parent's list is left to the caller.
    void drop(outliner_item_t id)
    {
        for (outliner_item_t child : items.at(id)->children)
            drop(child);
        selection.erase(std::remove(selection.begin(), selection.end(), id), selection.end());
        items.erase(id);
    }
};

// Adds an asset whose name parameter is independent of its path element, so sorting by name can be
// told apart from sorting by path. `model` true is what makes the asset sort first, as in the
// main-asset tests.
scenix::path_node_ptr add_named_asset(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& at, const std::string& name,
                                      bool model)
{
    const auto node = scenix::create_asset_node(graph->make_params({{sp::_name_, name}}), 1, 0, 0, {}, {}, {}, model);
    return add(graph, graph->make_path_node(at, node));
}

// Replaces the local parameters with just a name. This changes what the outliner shows without
// changing the path.
void rename(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& place, const std::string& name)
{
    place->set_local_params(graph->make_params({{sp::_name_, name}}));
}

// ---- Kinds and order

TEST(OutlinerItems, KindsDecideItemIconAndExpander)
{
    const auto graph = scenix::create_scenix();
    // Each row pairs a path node with its expected kind, icon index and expander. The listed kinds
    // use icons 1 to 5, and nodes of kind none get -1 and no expander.
    struct row_t {
        const char* what;
        scenix::path_node_ptr place;
        app::outliner_kind kind;
        int image;
        bool container;
    };
    // The last three flags set a plain transform (1,0,0) apart from the camera holder made below
    // with (0,1,0); only the plain one is listed.
    const auto holder = add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Holder")}}, {}, 1, 0, 0));
    const auto unresolved =
        add(graph, graph->make_path_node(path({"Missing"}), scenix::create_unresolved_ref_node(graph->make_params({}))));
    // A multi-geometry instance, like a single geometry instance, is kind instance and gets no
    // expander.
    const auto multi = add(graph, graph->make_path_node(path({"Multi"}), scenix::create_multi_geometry_instance_node(
                                                                             graph->make_params({}), {box_geometry({0, 0, 0}, {1, 1, 1})}, {})));
    const auto camera_holder =
        add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam")}}, {}, 0, 1, 0));
    const auto camera = add(graph, scenix::create_camera_path_node(graph, camera_holder->get_path(), {}, {}));
    const row_t rows[] = {
        {"unresolved reference", unresolved, app::outliner_kind::unresolved, 3, true},
        {"main asset", add_asset(graph, path({"Model"}), {}, true), app::outliner_kind::main_asset, 1, true},
        {"other asset", add_asset(graph, path({"Chair"})), app::outliner_kind::asset, 2, true},
        {"asset group", add_group(graph, path({"Group"})), app::outliner_kind::asset, 2, true},
        {"transform", holder, app::outliner_kind::transform, 4, true},
        {"geometry instance", add_box(graph, path({"Holder", "Box"})), app::outliner_kind::instance, 5, false},
        {"multi-geometry instance", multi, app::outliner_kind::instance, 5, false},
        {"camera", camera, app::outliner_kind::none, -1, false},
        {"light", add(graph, scenix::create_light_path_node(graph, {}, {})), app::outliner_kind::none, -1, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // The image and the container flag are derived from the kind alone, not from the path
        // node.
        const app::outliner_kind kind = app::outliner_kind_of(row.place);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(app::outliner_image_of(kind), row.image);
        EXPECT_EQ(app::is_outliner_container(kind), row.container);
    }
    // Whether a node gets an item at all is decided apart from its kind.
    EXPECT_FALSE(app::outliner_lists(camera_holder)) << "a camera's holder is left out";
    EXPECT_TRUE(app::outliner_lists(holder));
}

TEST(OutlinerItems, MainAssetFirstThenNamesAsUnsignedBytes)
{
    const auto graph = scenix::create_scenix();
    const auto b = add_named_asset(graph, path({"n1"}), "b", false);
    const auto upper_a = add_named_asset(graph, path({"n2"}), "A", false);
    const auto a = add_named_asset(graph, path({"n3"}), "a", false);
    const auto z = add_named_asset(graph, path({"n4"}), "Z", true);
    // A name that is not text counts as no name.
    const auto unnamed = add_named_asset(graph, path({"n5"}), "", false);
    // Overwrites the name with an int. outliner_name then gives "", so the node sorts as the empty
    // name.
    unnamed->set_local_params(graph->make_params({{sp::_name_, 5}}));
    const auto accented = add_named_asset(graph, path({"n6"}), "\xC3\xA9t\xC3\xA9", false); // "été": lead byte above 'z'
    const auto prefix = add_named_asset(graph, path({"n7"}), "ab", false);

    // The input order differs from the expected one, so the sort must actually move items.
    std::vector<scenix::path_node_ptr> siblings{b, upper_a, accented, a, prefix, unnamed, z};
    app::sort_outliner_items(siblings);
    std::vector<std::string> names;
    for (const auto& s : siblings)
        names.push_back(app::outliner_name(s));
    // The main asset Z comes first despite its name. Then bytes compare unsigned: "" first, then
    // 'A' (0x41) before 'a' (0x61), "a" before its extension "ab", then 'b'. The two-byte name
    // comes last, because its lead byte read as unsigned exceeds 'b'; read as signed char it would
    // be negative and sort first.
    EXPECT_EQ(names, (std::vector<std::string>{"Z", "", "A", "a", "ab", "b", "\xC3\xA9t\xC3\xA9"}));

    // The comparator is irreflexive, which is required of a strict weak order.
    for (const auto& s : siblings)
        EXPECT_FALSE(app::compare_outliner_items(s, s)) << app::outliner_name(s);
    // The main flag wins over the name, even over the empty one.
    EXPECT_TRUE(app::compare_outliner_items(z, unnamed));
    EXPECT_FALSE(app::compare_outliner_items(unnamed, z));
}

TEST(OutlinerItems, TwoMainAssetsAreOrderedByNameAndNeverBothWays)
{
    const auto graph = scenix::create_scenix();
    const auto first = add_named_asset(graph, path({"m1"}), "Kitchen", true);
    const auto second = add_named_asset(graph, path({"m2"}), "Attic", true);
    const auto twin = add_named_asset(graph, path({"m3"}), "Attic", true);
    // Between two main assets the name decides: "Attic" is before "Kitchen".
    EXPECT_TRUE(app::compare_outliner_items(second, first));
    EXPECT_FALSE(app::compare_outliner_items(first, second));
    // Two main assets with equal names are equivalent: neither is less, in either order.
    EXPECT_FALSE(app::compare_outliner_items(second, twin));
    EXPECT_FALSE(app::compare_outliner_items(twin, second));
    EXPECT_FALSE(app::compare_outliner_items(first, first));
}

TEST(OutlinerItems, AThousandRandomNamesFormAStrictWeakOrder)
{
    const auto graph = scenix::create_scenix();
    // A fixed seed makes every run see the same names and triples.
    std::mt19937 random(7);
    std::vector<scenix::path_node_ptr> places;
    // Short names over a few bytes (high ones included) collide often: equal keys matter.
    const std::string alphabet = std::string("aAbB_") + char(0xC3) + char(0x80);
    for (int i = 0; i < 1000; ++i) {
        std::string name;
        // Names are 0 to 3 bytes long, so empty names and exact duplicates occur.
        for (int n = int(random() % 4); n > 0; --n)
            name += alphabet[random() % alphabet.size()];
        // About one node in ten is a main asset. Each path p<i> is unique, so every entry is a
        // distinct path node.
        places.push_back(add_named_asset(graph, path({("p" + std::to_string(i)).c_str()}), name, random() % 10 == 0));
    }
    for (const auto& p : places)
        ASSERT_FALSE(app::compare_outliner_items(p, p));
    // Incomparability is transitive and the relation asymmetric, over many triples.
    for (int t = 0; t < 20000; ++t) {
        const auto& x = places[random() % places.size()];
        const auto& y = places[random() % places.size()];
        const auto& w = places[random() % places.size()];
        const bool xy = app::compare_outliner_items(x, y), yx = app::compare_outliner_items(y, x);
        // Asymmetry: x < y and y < x never both hold.
        ASSERT_FALSE(xy && yx);
        // Transitivity of less-than.
        if (xy && app::compare_outliner_items(y, w))
            ASSERT_TRUE(app::compare_outliner_items(x, w));
        // Equivalence means neither compares less, and it must be transitive too.
        const bool x_eq_y = !xy && !yx;
        const bool y_eq_w = !app::compare_outliner_items(y, w) && !app::compare_outliner_items(w, y);
        if (x_eq_y && y_eq_w)
            ASSERT_TRUE(!app::compare_outliner_items(x, w) && !app::compare_outliner_items(w, x));
    }
    // std::sort needs a strict weak order. The result is checked, and so is sort_outliner_items on
    // the unsorted original.
    auto sorted = places;
    std::sort(sorted.begin(), sorted.end(), app::compare_outliner_items);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), app::compare_outliner_items));
    app::sort_outliner_items(places);
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end(), app::compare_outliner_items));
}

TEST(OutlinerItems, NamesThatAreNotUtf8ShowReplacementCharacters)
{
    // ASCII passes through unchanged.
    EXPECT_EQ(app::outliner_text("Chair"), L"Chair");
    EXPECT_EQ(app::outliner_text("B\xE9nch"), L"B\uFFFDnch") << "a Latin-1 byte";
    // A valid two-byte UTF-8 sequence becomes one wide character.
    EXPECT_EQ(app::outliner_text("\xC3\xA9"), L"\u00E9");
}

// ---- The tree over a document

class OutlinerTree : public ::testing::Test {
protected:
    // Kitchen (main asset) > Shelf (transform) > Cup; Attic (asset) > Chair; a camera and a
    // light under their holders at the root; Loose (box) at the root.
    OutlinerTree()
    {
        kitchen = add_named_asset(graph, path({"Kitchen"}), "Kitchen", true);
        shelf = add(graph, scenix::create_transform_path_node(graph, path({"Kitchen"}), {{sp::_name_, std::string("Shelf")}}, {}, 1, 0, 0));
        cup = add_box(graph, path({"Kitchen", "Shelf", "Cup"}));
        attic = add_named_asset(graph, path({"Attic"}), "Attic", false);
        chair = add_box(graph, path({"Attic", "Chair"}));
        loose = add_box(graph, path({"Loose"}));
        // add_camera is what puts the camera under its holder at the root.
        add_camera(graph);
        // The flags (0,0,1) make Lamp the light's holder; neither the holder nor the light gets an
        // item.
        const auto lamp = add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Lamp")}}, {}, 0, 0, 1));
        add(graph, scenix::create_light_path_node(graph, lamp->get_path(), {}));
    }

    outliner_item_t item(const scenix::path_node_ptr& place) const { return view.item_of(place); }
    // The tree may have no root entry yet; then there is no item to return.
    outliner_item_t root() const { return tree.root() ? tree.root()->item : nullptr; }

    // Members are built in declaration order, so `graph` and `view` exist before `tree`. The whole
    // fixture exists before the constructor body fills the graph.
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    recorded_view_t view;
    // The second argument is the text of the scene item at the top.
    app::outliner_tree_t tree{view, L"Scene"};
    scenix::path_node_ptr kitchen, shelf, cup, attic, chair, loose;
};

TEST_F(OutlinerTree, RebuildShowsTheSceneItemExpandedWithTheFirstLevelOnly)
{
    // An empty selection, so nothing is selected after the rebuild.
    tree.rebuild(graph, {});
    ASSERT_EQ(view.top.size(), 1u);
    EXPECT_EQ(view.items.at(root())->text, L"Scene") << "the empty root path has no path node, so no name";
    EXPECT_EQ(view.items.at(root())->image, 0);
    EXPECT_TRUE(view.items.at(root())->container);
    // A rebuild expands the scene item and nothing else.
    EXPECT_EQ(view.expanded, std::vector<outliner_item_t>{root()});
    EXPECT_EQ(view.texts(root()), (std::vector<std::wstring>{L"Kitchen", L"Attic", L"Loose"}))
        << "main asset first; no camera or light holder";
    // Four items: the scene item and the three listed root nodes.
    EXPECT_EQ(view.items.size(), 4u) << "deeper levels wait for their expansion";
    // Kitchen shows an expander but has no loaded children until it is expanded.
    EXPECT_FALSE(view.items.at(item(kitchen))->children.size());
    EXPECT_TRUE(view.items.at(item(kitchen))->container);
    EXPECT_FALSE(view.items.at(item(loose))->container);
    EXPECT_EQ(tree.rebuild_count(), 1u);
}

TEST_F(OutlinerTree, ExpandReadsOnceCollapseDropsAndReexpandShowsTheGraphAsItIsNow)
{
    // Cup is selected but not loaded yet, so the rebuild has nothing to select.
    tree.rebuild(graph, {cup});
    // expand returns true when it loaded children, and false when they were already there.
    ASSERT_TRUE(tree.expand(item(kitchen), {cup}));
    ASSERT_TRUE(tree.expand(item(shelf), {cup}));
    EXPECT_EQ(view.texts(item(shelf)), std::vector<std::wstring>{L"Cup"});
    EXPECT_EQ(view.selected_texts(), std::vector<std::wstring>{L"Cup"}) << "expansion selects the newly shown selected items";

    // Expanding a loaded item changes nothing, not even the selection.
    view.reset_counts();
    view.selection.clear();
    EXPECT_FALSE(tree.expand(item(kitchen), {cup}));
    EXPECT_EQ(view.inserts + view.deletes + view.selects + view.text_sets, 0);
    EXPECT_TRUE(view.selection.empty());

    // Collapsing drops the loaded children from the view and from the tree's own index, which find
    // shows below.
    tree.collapse(item(kitchen));
    EXPECT_TRUE(view.items.at(item(kitchen))->children.empty());
    EXPECT_FALSE(item(cup)) << "descendants go too";
    EXPECT_FALSE(tree.find(cup->get_path()));

    // Meanwhile: Shelf renamed, a new child, nothing followed while collapsed.
    rename(graph, shelf, "Rack");
    add_box(graph, path({"Kitchen", "Bowl"}));
    ASSERT_TRUE(tree.expand(item(kitchen), {}));
    // Shelf now shows as Rack, and Bowl sorts before it by name.
    EXPECT_EQ(view.texts(item(kitchen)), (std::vector<std::wstring>{L"Bowl", L"Rack"}));
}

TEST_F(OutlinerTree, SyncSelectsExactlyTheLoadedItemsOfSelectedPathNodesAndUpdatesTexts)
{
    tree.rebuild(graph, {});
    tree.expand(item(kitchen), {});
    rename(graph, attic, "Loft");
    tree.sync({shelf, loose, chair}); // Chair's parent is not expanded: nothing to select there
    EXPECT_EQ(view.selected_texts(), (std::vector<std::wstring>{L"Loose", L"Shelf"}));
    EXPECT_EQ(view.texts(root()), (std::vector<std::wstring>{L"Kitchen", L"Loft", L"Loose"})) << "renamed in place, not moved";
    EXPECT_EQ(view.items.at(root())->text, L"Scene");

    // A name of bytes that are no UTF-8 shows, and shows once: the next sync sets nothing.
    rename(graph, loose, "L\xF6se");
    // An empty selection here clears the view's selection.
    tree.sync({});
    EXPECT_EQ(view.items.at(item(loose))->text, L"L\uFFFDse");
    EXPECT_TRUE(view.selection.empty());
    view.reset_counts();
    // The name is unchanged, so no text is set, yet sync still freezes the view once.
    tree.sync({});
    EXPECT_EQ(view.text_sets, 0);
    EXPECT_EQ(view.freezes, 1);
}

TEST_F(OutlinerTree, SelectingAnItemStandsForItsSubtreeAndTheSceneForEverything)
{
    tree.rebuild(graph, {});
    tree.expand(item(kitchen), {});
    // Cup is included though it was never loaded: an item stands for its path node and every
    // descendant of it in the graph.
    EXPECT_EQ(tree.selection_of({item(kitchen)}), (set_t{kitchen, shelf, cup}));
    // The union of the subtrees of Loose and Shelf.
    EXPECT_EQ(tree.selection_of({item(loose), item(shelf)}), (set_t{loose, shelf, cup}));
    const auto all = graph->get_path_nodes();
    // The scene item stands for every path node in the graph, including the camera and light ones
    // that get no item.
    EXPECT_EQ(tree.selection_of({root()}), set_t(all->begin(), all->end()));
    EXPECT_TRUE(tree.selection_of({}).empty());
}

TEST_F(OutlinerTree, ARenameIsAskedOnlyForANewName)
{
    tree.rebuild(graph, {});
    // Returns nothing when the text equals the current name.
    EXPECT_FALSE(tree.rename_of(item(attic), L"Attic"));
    // The answer pairs the path node with the new name, encoded as UTF-8.
    const auto asked = tree.rename_of(item(attic), L"Dachboden \u00C4");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->first, attic);
    EXPECT_EQ(asked->second, "Dachboden \xC3\x84");
    EXPECT_FALSE(tree.rename_of(root(), L"World")) << "the scene item stands for no path node";

    // An item whose path node left the graph asks nothing.
    graph->remove_path_nodes({attic});
    EXPECT_FALSE(tree.rename_of(item(attic), L"Gone"));
}

TEST_F(OutlinerTree, GraphChangesAreFollowedWithoutARebuild)
{
    tree.rebuild(graph, {});
    tree.expand(item(kitchen), {});
    std::vector<app::graph_change_t> changes;
    // The callback only collects reports, and the tree sees them only through apply_changes. It
    // captures `changes` by reference, so it is unregistered before the vector goes away.
    const int id = graph->register_path_node_callback(
        [&](scenix::PathNodeCallbackType type, const set_t& nodes) { changes.push_back({type, nodes}); });

    // Added at the root between Attic and Loose; a child added under the collapsed Attic and
    // one under the new (unloaded) Mug wait for their expansions; a camera holder is left out.
    const auto ball = add(graph, scenix::create_sphere_path_node(graph, {}, {{sp::_name_, std::string("Ball")}}, {}));
    const auto mug = add(graph, scenix::create_transform_path_node(graph, path({"Kitchen", "Shelf"}), {{sp::_name_, std::string("Mug")}}, {}, 1, 0, 0));
    graph->add_path_nodes({graph->make_path_node(path({"Kitchen", "Shelf", "Mug", "Handle"}),
                                                 scenix::create_geometry_instance_node(graph->make_params({}), box_geometry({0, 0, 0}, {1, 1, 1}))),
                           graph->make_path_node(path({"Attic", "Lamp"}),
                                                 scenix::create_geometry_instance_node(graph->make_params({}), box_geometry({0, 0, 0}, {1, 1, 1})))});
    // Cam2 is a camera holder and gets no item.
    add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam2")}}, {}, 0, 1, 0));
    rename(graph, loose, "Apple");
    // Removing Shelf also takes Mug and Handle below it.
    graph->remove_path_nodes({shelf});

    view.reset_counts();
    // The whole batch is applied at once, with Ball selected.
    tree.apply_changes(changes, {ball});
    EXPECT_EQ(view.texts(root()), (std::vector<std::wstring>{L"Kitchen", L"Attic", L"Ball", L"Apple"}))
        << "Ball in order among the names it found; Loose renamed where it stood";
    EXPECT_TRUE(view.texts(item(kitchen)).empty()) << "Shelf went with Mug below it";
    EXPECT_TRUE(view.items.at(item(attic))->children.empty());
    EXPECT_EQ(view.selected_texts(), std::vector<std::wstring>{L"Ball"});
    // The whole batch is one frozen update, with no clear and no rebuild.
    EXPECT_EQ(view.freezes, 1) << "one frozen update";
    EXPECT_EQ(view.clears, 0);
    EXPECT_EQ(tree.rebuild_count(), 1u);
    // The tree's count of items matches the view's, so the removed subtree left no entries behind.
    EXPECT_EQ(tree.size(), view.items.size());

    // Undo of a removal puts back the very path node: it shows again, in order among the
    // names as they are now.
    changes.clear();
    // The list is cleared first, so apply_changes sees only this removal and re-addition of the
    // same path node object.
    graph->remove_path_nodes({ball});
    graph->add_path_nodes({ball});
    tree.apply_changes(changes, {});
    EXPECT_EQ(view.texts(root()), (std::vector<std::wstring>{L"Kitchen", L"Attic", L"Apple", L"Ball"}));
    graph->unregister_path_node_callback(id);
}

TEST_F(OutlinerTree, ARemovalConcernsOnlyThePathNodeItNames)
{
    tree.rebuild(graph, {});
    // Loose is replaced at its path by another path node; the stale removal of the first
    // one (reported after the addition) must not take the new item with it.
    const auto replacement = graph->make_path_node(path({"Loose"}), scenix::create_geometry_instance_node(
                                                                         graph->make_params({{sp::_name_, std::string("New")}}),
                                                                         box_geometry({0, 0, 0}, {1, 1, 1})));
    graph->remove_path_nodes({loose});
    graph->add_path_nodes({replacement});
    // The reports are handed over directly: the removal, the addition, and then the same removal
    // once more.
    tree.apply_changes({{scenix::path_nodes_removed, {loose}}, {scenix::path_nodes_added, {replacement}},
                        {scenix::path_nodes_removed, {loose}}},
                       {});
    EXPECT_EQ(view.texts(root()), (std::vector<std::wstring>{L"Kitchen", L"Attic", L"New"}));
    // The item at Loose now points to the replacement, so removals are matched by path node
    // identity and not by path.
    EXPECT_EQ(view.items.at(item(replacement))->place, replacement);
}

// ---- Collecting the graph's reports

TEST(GraphChangeQueue, OneScheduleForABatchInReportOrderAndNothingFromAnOldGraph)
{
    const auto graph = scenix::create_scenix();
    int scheduled = 0;
    // The callback runs once per batch: at the first report that arrives while nothing is waiting
    // to be taken.
    app::graph_change_queue_t queue([&] { ++scheduled; });
    queue.watch(graph);
    const auto box = add_box(graph, path({"Box"}));
    rename(graph, box, "Crate");
    // Of these four changes, only the addition, the rename's parameter change and the removal come
    // out of take.
    box->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(1.f, 0.f, 0.f)}}));
    graph->remove_path_nodes({box});
    EXPECT_EQ(scheduled, 1);
    const auto taken = queue.take();
    std::vector<scenix::PathNodeCallbackType> types;
    for (const auto& c : taken)
        types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<scenix::PathNodeCallbackType>{scenix::path_nodes_added, scenix::params_changed,
                                                                scenix::path_nodes_removed}))
        << "moves and children lists are left out";
    // take empties the queue.
    EXPECT_TRUE(queue.take().empty());

    add_box(graph, path({"Again"}));
    EXPECT_EQ(scheduled, 2) << "a new batch after the take";

    const auto other = scenix::create_scenix();
    // Watching another graph drops what is pending and stops listening to the old graph.
    queue.watch(other);
    EXPECT_TRUE(queue.take().empty()) << "what the old graph reported is dropped";
    add_box(graph, path({"Old"}));
    EXPECT_TRUE(queue.take().empty());
    add_box(other, path({"New"}));
    // The new graph's addition arrives as one report.
    EXPECT_EQ(queue.take().size(), 1u);
}

TEST(GraphChangeQueue, AReportAfterTheQueueIsGoneIsHarmless)
{
    const auto graph = scenix::create_scenix();
    int scheduled = 0;
    {
        // The queue lives only in this block, and destroying it ends its subscription to the
        // graph.
        app::graph_change_queue_t queue([&] { ++scheduled; });
        queue.watch(graph);
    }
    add_box(graph, path({"Box"}));
    EXPECT_EQ(scheduled, 0);
}

} // namespace
