// The scene an import builds from the model the importer sent: its children's names, its
// progress and cancel while building, and the hierarchies it refuses.

#include "scenix/model_asset.h"
#include "scenix/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace scenix;

constexpr std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A model built node by node: each node with its own one-triangle meshes.
class model_maker {
public:
    // Returns the node's index.
    int node(const std::string& name, int parent, const std::vector<std::string>& meshes = {})
    {
        auto& n = model.nodes.emplace_back();
        n.name = name;
        n.parent = parent;
        n.matrix = identity;
        for (const auto& mesh_name : meshes) {
            auto& mesh = model.meshes.emplace_back();
            mesh.name = mesh_name;
            mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            mesh.indices = {0, 1, 2};
            n.meshes.push_back(std::uint32_t(model.meshes.size() - 1));
        }
        return int(model.nodes.size() - 1);
    }
    void camera(const std::string& name) { model.cameras.push_back({name, 40.f, {0, 0, 5}, {0, 0, 0}, {0, 1, 0}}); }
    void light(const std::string& name) { model.lights.push_back({name, {0, 0, 0}, {1, 1, 1}}); }

    // A chain of `depth` nodes from the root down, with `leaves` meshes at its bottom.
    void chain(int depth, int leaves)
    {
        int at = node("root", -1);
        for (int i = 2; i < depth; ++i)
            at = node("n", at);
        node("bottom", at, std::vector<std::string>(std::size_t(leaves), "leaf"));
    }

    model_io::model_t model;
};

std::set<std::string> paths_of(const plexo::iptr<i_asset_t>& asset)
{
    std::set<std::string> out;
    for (const auto& [path, node] : asset->get_nodes())
        out.insert(to_string(path));
    return out;
}

struct names_case {
    const char* what;
    void (*make)(model_maker&);
    std::set<std::string> paths;
};

// A child takes the first of its name, name-1, name-2, ... that its parent has not given
// yet, in node order; meshes, cameras and lights share their node's names with its child
// nodes.
TEST(model_asset, children_get_the_first_free_name_in_node_order)
{
    const names_case cases[] = {
        {"same names under one parent",
         [](model_maker& m) {
             const int root = m.node("root", -1);
             for (int i = 0; i < 3; ++i)
                 m.node("part", root, {"part"});
         },
         {"/root", "/root/part", "/root/part/part", "/root/part-1", "/root/part-1/part", "/root/part-2", "/root/part-2/part"}},
        {"a literal x-1 before x",
         [](model_maker& m) {
             const int root = m.node("root", -1);
             m.node("x-1", root, {"m"});
             m.node("x", root);
             m.node("x", root);
         },
         {"/root", "/root/x-1", "/root/x-1/m", "/root/x", "/root/x-2"}},
        {"a literal x-1 after x",
         [](model_maker& m) {
             const int root = m.node("root", -1);
             m.node("x", root, {"m"});
             m.node("x", root);
             m.node("x-1", root);
             m.node("x", root);
         },
         {"/root", "/root/x", "/root/x/m", "/root/x-1", "/root/x-1-1", "/root/x-2"}},
        {"other names between, and a literal suffix the search has passed",
         [](model_maker& m) {
             const int root = m.node("root", -1);
             m.node("a", root, {"m"});
             m.node("b", root);
             m.node("a", root);
             m.node("a-2", root);
             m.node("a", root);
             m.node("b", root);
         },
         {"/root", "/root/a", "/root/a/m", "/root/b", "/root/a-1", "/root/a-2", "/root/a-3", "/root/b-1"}},
        {"the same names under different parents",
         [](model_maker& m) {
             const int root = m.node("root", -1);
             const int a = m.node("a", root);
             const int b = m.node("b", root);
             m.node("p", a, {"p"});
             m.node("p", b, {"p"});
             m.node("p", a);
         },
         {"/root", "/root/a", "/root/b", "/root/a/p", "/root/a/p/p", "/root/b/p", "/root/b/p/p", "/root/a/p-1"}},
        {"meshes, a camera and a light share their node's names with its children",
         [](model_maker& m) {
             const int root = m.node("root", -1);
             const int cam = m.node("cam", root, {"cam", "cam"});
             m.camera("cam");
             m.node("cam", cam);
             const int lamp = m.node("lamp", root, {"lamp"});
             m.light("lamp");
             m.node("lamp", lamp);
         },
         {"/root", "/root/cam", "/root/cam/cam", "/root/cam/cam-1", "/root/cam/cam-2", "/root/cam/cam-3", "/root/cam/cam-3/cam",
          "/root/lamp", "/root/lamp/lamp", "/root/lamp/lamp-1", "/root/lamp/lamp-2", "/root/lamp/lamp-2/lamp"}},
        {"nameless nodes and meshes",
         [](model_maker& m) {
             const int root = m.node("", -1);
             m.node("", root, {"", ""});
             m.node("Node", root);
         },
         {"/Node", "/Node/Node", "/Node/Node/Mesh", "/Node/Node/Mesh-1", "/Node/Node-1"}},
    };
    for (const auto& c : cases) {
        model_maker m;
        c.make(m);
        EXPECT_EQ(paths_of(build_model_asset(m.model, "model.x", {}, {})), c.paths) << c.what;
    }
}

// Many parts of one name: the k-th part is part-k, as when each searched from part-1.
TEST(model_asset, thousands_of_same_named_parts_are_numbered_in_order)
{
    model_maker m;
    const int root = m.node("root", -1);
    constexpr int parts = 5000;
    for (int i = 0; i < parts; ++i)
        m.node("part", root, {"part"});
    const auto paths = paths_of(build_model_asset(m.model, "parts.stl", {}, {}));
    EXPECT_EQ(paths.size(), std::size_t(1 + 2 * parts));
    for (const int k : {1, 2, 10, 999, parts - 1})
        EXPECT_TRUE(paths.count("/root/part-" + std::to_string(k) + "/part")) << k;
    EXPECT_FALSE(paths.count("/root/part-" + std::to_string(parts)));
}

struct report_t {
    float fraction;
    std::string text;
};

// The building of the scene reports while it goes, so that a cancel reaches it before the
// scene is done; nothing is reported after the cancel.
TEST(model_asset, a_cancel_while_the_scene_is_built_stops_it)
{
    model_maker m;
    const int root = m.node("root", -1);
    for (int i = 0; i < 2000; ++i)
        m.node("part", root, {"part"});
    std::vector<report_t> reports;
    const import_progress_t cancel_in_scene = [&](float f, const std::string& text) {
        reports.push_back({f, text});
        return text != "Building Scene";
    };
    try {
        build_model_asset(m.model, "parts.stl", cancel_in_scene, {});
        FAIL() << "not cancelled";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cancelled"), std::string::npos) << e.what();
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().text, "Building Scene");
    EXPECT_LT(reports.back().fraction, 1.f) << "the scene was still being built";
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const report_t& r) { return r.text == "Building Scene"; }), 1);
}

// A report per node would flood the progress dialog; the reports still rise to the end.
TEST(model_asset, a_large_model_makes_few_reports_rising_to_the_end)
{
    model_maker m;
    const int root = m.node("root", -1);
    constexpr int parts = 20000;
    for (int i = 0; i < parts; ++i)
        m.node("part" + std::to_string(i), root, {"part"});
    std::vector<report_t> reports;
    ASSERT_TRUE(build_model_asset(m.model, "parts.stl", [&](float f, const std::string& text) {
        reports.push_back({f, text});
        return true;
    }, {}));
    EXPECT_LT(reports.size(), std::size_t(parts / 20));
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(), [](const report_t& a, const report_t& b) { return a.fraction < b.fraction; }));
    EXPECT_GE(reports.front().fraction, 0.8f);
    EXPECT_EQ(reports.back().fraction, 1.f);
}

struct nesting_case {
    int depth, leaves;
    bool refused;
    const char* levels; // named in the refusal
};

// Each path spells out its ancestors, so the nesting costs memory in the sum of the depths:
// a few thousand levels, or a few hundred with many nodes at the bottom, are refused
// before anything is built; a rig some thousand levels deep is not.
TEST(model_asset, a_hierarchy_whose_paths_would_take_too_much_memory_is_refused_with_its_depth)
{
    const nesting_case cases[] = {
        {1000, 1, false, ""},
        {3000, 100, false, ""},
        {4096, 1, true, "4097 levels deep"},
        {20000, 1, true, "20001 levels deep"},
        {300, 30000, true, "301 levels deep"},
    };
    for (const auto& c : cases) {
        model_maker m;
        m.chain(c.depth, c.leaves);
        const std::string what = std::to_string(c.depth) + " levels, " + std::to_string(c.leaves) + " leaves";
        if (!c.refused) {
            EXPECT_EQ(build_model_asset(m.model, "deep.x", {}, {})->get_nodes().size(), std::size_t(c.depth + c.leaves)) << what;
            continue;
        }
        int reports = 0;
        try {
            build_model_asset(m.model, "deep.x", [&](float, const std::string&) { return ++reports > 0; }, {});
            ADD_FAILURE() << what << " not refused";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Import failed: deep.x could not be imported: its hierarchy is ", 0), 0u) << message;
            EXPECT_NE(message.find(c.levels), std::string::npos) << message;
        }
        EXPECT_EQ(reports, 0) << what << ": refused before building";
    }
}

} // namespace
