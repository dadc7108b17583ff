/*
 * Tests app::make_unique_child_name and app::duplicate_camera on graphs built with the graph_test
 * helpers. make_unique_child_name picks a path key and a shown name separately for a new child
 * under a parent. The key gets the first free number after the base, and the name gets a "-n"
 * suffix past every shown name. duplicate_camera returns a new transform node and a camera node
 * under it, named with " - Copy". The test adds them to the graph itself, and the second copy
 * builds on the first's names.
 */
#include "app/core/camera/duplicate_camera.h"
#include "app/core/document/unique_child_name.h"

#include "app/core/camera/camera_view.h"
#include "app/core/core_test_support.h"
#include "app/core/document/param_access.h"
#include "app/core/scene_graph_test_support.h"

#include "scenix/lookup.h"

#include <gtest/gtest.h>

namespace {

using namespace graph_test;

TEST(UniqueChildName, SkipsTakenKeysAndShownNames)
{
    // One case: the children already under "top", each as a path element with its _name_, and the
    // key and name the call must return.
    struct row_t {
        const char* what;
        std::vector<std::pair<const char*, const char*>> children; // path element, `_name_`
        const char* key;
        const char* name;
    };
    // Keys and names are checked apart. For example, children i "Box" and other "Group" give key
    // i1, since i is taken, and name Group-1, since Group is shown. Matching is case-sensitive,
    // and i1 fills the gap between i and i2.
    const row_t rows[] = {
        {"free", {}, "i", "Group"},
        {"Group and Group-1 shown", {{"i", "Group"}, {"i1", "Group-1"}}, "i2", "Group-2"},
        {"names and keys apart", {{"i", "Box"}, {"other", "Group"}}, "i1", "Group-1"},
        {"case counts", {{"I", "group"}}, "i", "Group"},
        {"the first free key, in a gap too", {{"i", "A"}, {"i2", "B"}}, "i1", "Group"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        const auto graph = scenix::create_scenix();
        add_group(graph, path({"top"}));
        for (const auto& [element, name] : r.children) {
            const auto node = scenix::create_asset_group(graph->make_params({{sp::_name_, std::string(name)}}), {});
            graph->add_path_nodes({graph->make_path_node(path({"top", element}), node)});
        }
        plexo::ustring key;
        std::string name;
        // The arguments are the graph, the parent path, the key base, the name base, then the two
        // outputs.
        app::make_unique_child_name(graph, path({"top"}), "i", "Group", key, name);
        EXPECT_EQ(key.string(), r.key);
        EXPECT_EQ(name, r.name);
    }
}

TEST(UniqueChildName, WorksUnderTheRoot)
{
    const auto graph = scenix::create_scenix();
    add_group(graph, path({"i"}));
    plexo::ustring key;
    std::string name;
    // An empty parent path means the root; its existing child i gives both results the suffix 1.
    app::make_unique_child_name(graph, {}, "i", "i", key, name);
    EXPECT_EQ(key.string(), "i1");
    EXPECT_EQ(name, "i-1");
}

TEST(DuplicateCamera, CopiesTwiceUnderTheirOwnTransforms)
{
    const auto graph = scenix::create_scenix();
    const scenix::path_t original = add_camera(graph);
    const char* const expected[][2] = {{"Perspective - Copy Transform", "Perspective - Copy"},
                                       {"Perspective - Copy - Copy Transform", "Perspective - Copy - Copy"}};
    for (const auto& names : expected) {
        // Each pass duplicates the same original. Because the previous copy was added at the end
        // of the pass, its names are taken, and the new names gain another " - Copy".
        const auto [transform, camera] = app::duplicate_camera(graph, original);
        ASSERT_TRUE(transform && camera);
        EXPECT_EQ(transform->get_path(), path({names[0]}));
        EXPECT_EQ(camera->get_path(), path({names[0], names[1]}));
        EXPECT_EQ(app::get_param<std::string>(camera->get_params(), sp::_name_), names[1]);
        EXPECT_EQ(app::get_param<float>(camera->get_params(), sp::_fov_), 30.f) << "the lens comes along";
        graph->add_path_nodes({transform, camera});

        // The copy shows the original's view through its own channel.
        vec3f e, t, u;
        // Reads the eye, target and up of the copy's transform at index 0. It must match the
        // original's view of 500, 500, 500 looking at the origin.
        ASSERT_TRUE(app::get_camera_view(transform->get_transform_params()->get(), 0, e, t, u));
        EXPECT_EQ(e, vec3f(500.f, 500.f, 500.f));
        EXPECT_EQ(t, vec3f(0.f, 0.f, 0.f));
    }
    EXPECT_EQ(graph->get_current_camera_path(), original) << "copying does not switch cameras";
}

TEST(DuplicateCamera, NothingWithoutACamera)
{
    const auto graph = scenix::create_scenix();
    // A path that has no camera yields two empty pointers rather than throwing.
    const auto [transform, camera] = app::duplicate_camera(graph, path({"nowhere"}));
    EXPECT_FALSE(transform);
    EXPECT_FALSE(camera);
}

} // namespace
