// Which cameras the animation dialog offers: per top-level subtree the first camera with
// two or more scenes, named.

#include "app/core/animation/animation_cameras.h"

#include "scenix/camera_scenes.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

namespace {

namespace sp = scenix::params;

// Camera parameters with `scenes` scene entries named s0, s1 and so on, each with scene and
// transition times of 1; a null name leaves _name_ unset, and that makes the camera unnamed.
plexo::any_map camera_params(const char* name, int scenes)
{
    std::vector<plexo::any_map> list;
    for (int i = 0; i < scenes; ++i) {
        list.push_back({{sp::_name_, std::string("s") + std::to_string(i)}, {sp::_scene_dt_, 1.f}, {sp::_transition_dt_, 1.f}});
    }
    plexo::any_map params{{sp::_scenes_, list}};
    if (name) {
        params[sp::_name_] = std::string(name);
    }
    return params;
}

TEST(animation_cameras, first_camera_of_two_scenes_per_top_level_subtree)
{
    auto graph = scenix::create_scenix();
    const scenix::path_t root = graph->get_root_path();
    // Appends the names below the root, for example at({"a", "1 first"}) is the root path followed
    // by a and 1 first.
    auto at = [&](std::initializer_list<const char*> names) {
        scenix::path_t p = root;
        for (const char* n : names) {
            p.emplace_back(n);
        }
        return p;
    };
    // Keeps every path node made below, because the index is built from all of them.
    std::vector<scenix::path_node_ptr> nodes;
    auto group = [&](std::initializer_list<const char*> names) {
        nodes.push_back(graph->make_path_node(at(names), scenix::create_group_node(nullptr)));
    };
    auto camera = [&](std::initializer_list<const char*> names, const char* name, int scenes) {
        nodes.push_back(graph->make_path_node(at(names), scenix::create_camera_node(plexo::make_uany_map(camera_params(name, scenes)))));
    };
    group({"a"});
    camera({"a", "0 single"}, "single", 1); // passed over, the walk goes on
    camera({"a", "1 first"}, "first", 2);
    camera({"a", "2 second"}, "second", 3); // same subtree: not offered
    group({"b"});
    camera({"b", "cam"}, "Bee", 2);
    group({"c"});
    camera({"c", "unnamed"}, nullptr, 2); // ends the walk of its subtree, not offered
    camera({"c", "z named"}, "late", 2);
    // Subtree d holds only a camera with one scene, so it offers nothing; only a and b contribute,
    // which gives the two entries below.
    group({"d"});
    camera({"d", "one"}, "one scene", 1);
    const scenix::path_index_t index(nodes);

    const auto cameras = app::collect_animation_cameras(index, root);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].name, "first");
    EXPECT_EQ(cameras[0].path, at({"a", "1 first"}));
    EXPECT_EQ(cameras[1].name, "Bee");
    // Reads the scene count back from the returned parameters: 2 for the camera of subtree b.
    EXPECT_EQ(scenix::camera_scene_count(cameras[1].params), 2);
}

} // namespace
