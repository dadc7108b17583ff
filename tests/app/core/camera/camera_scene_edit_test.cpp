// Scene edits of a camera as new maps: the scene list, the current scene, the per-scene
// values and the transform's channel move together, and the document time follows.

#include "app/core/camera/camera_list.h"
#include "app/core/camera/camera_scene_edit.h"

#include "scenix/camera_scenes.h"
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sp = scenix::params;
using app::scene_edit_t;

plexo::any_map scene(const std::string& name, float dt = 1.0f, float transition = 1.0f)
{
    return {{sp::_name_, name}, {sp::_scene_dt_, dt}, {sp::_transition_dt_, transition}};
}

plexo::any_map camera_of(std::vector<plexo::any_map> scenes, int current)
{
    return {{sp::_type_, sp::_perspective_}, {sp::_fov_, 30.0f}, {sp::_scenes_, scenes}, {sp::_current_scene_, current}};
}

std::vector<std::string> names(const plexo::any_map& camera)
{
    std::vector<std::string> out;
    for (const auto& s : app::camera_scene_entries(camera))
        out.push_back(boost::any_cast<std::string>(s.at(sp::_name_)));
    return out;
}

// Each scene's field of view, read at its start.
std::vector<float> fovs(const plexo::any_map& camera)
{
    std::vector<float> out;
    for (int k = 0; k < scenix::camera_scene_count(camera); ++k)
        out.push_back(scenix::get(camera, sp::_fov_, scenix::camera_scene_time(camera, k), -1.0f));
    return out;
}

TEST(CameraSceneEdit, CameraWithoutScenesIsOneSceneAndAddingMakesTheSecondCurrentAtTimeTwo)
{
    const plexo::any_map camera{{sp::_type_, sp::_perspective_}, {sp::_fov_, 30.0f}};
    EXPECT_EQ(app::camera_scene_duration(camera, sp::_scene_dt_), 1.0f);
    EXPECT_EQ(app::camera_scene_duration(camera, sp::_transition_dt_), 1.0f);
    app::camera_edit_t out;
    ASSERT_TRUE(app::edit_camera_scenes(camera, {}, 0, scene_edit_t::add, out));
    const plexo::any_map after = scenix::merge(camera, out.camera);
    EXPECT_EQ(scenix::camera_scene_count(after), 2);
    EXPECT_EQ(scenix::camera_current_scene(after), 1);
    EXPECT_EQ(out.time, 2.0f);
    EXPECT_EQ(fovs(after), (std::vector<float>{30.0f, 30.0f}));
}

TEST(CameraSceneEdit, StructuralEditsFollowTheTable)
{
    // Three scenes with fields of view 10, 20, 30, keyed to their scenes.
    plexo::any_map camera = camera_of({scene("A"), scene("B"), scene("C")}, 0);
    for (int k = 0; k < 3; ++k) {
        plexo::any_map out = camera;
        scenix::update_scene(camera, camera, sp::_fov_, k, 10.0f * float(k + 1), out);
        camera = scenix::merge(camera, out);
    }
    ASSERT_EQ(fovs(camera), (std::vector<float>{10, 20, 30}));

    struct case_t {
        int current;
        scene_edit_t edit;
        std::vector<std::string> names;
        int new_current;
        std::vector<float> fovs;
    };
    const case_t cases[] = {
        {0, scene_edit_t::remove, {"B", "C"}, 0, {20, 30}},
        {2, scene_edit_t::remove, {"A", "B"}, 1, {10, 20}},
        {1, scene_edit_t::remove, {"A", "C"}, 0, {10, 30}},
        {0, scene_edit_t::move_down, {"B", "A", "C"}, 1, {20, 10, 30}},
        {2, scene_edit_t::move_up, {"A", "C", "B"}, 1, {10, 30, 20}},
        {1, scene_edit_t::add, {"A", "B", "", "C"}, 2, {10, 20, 20, 30}},
    };
    for (const case_t& c : cases) {
        plexo::any_map at = camera;
        at[sp::_current_scene_] = c.current;
        app::camera_edit_t out;
        ASSERT_TRUE(app::edit_camera_scenes(at, {}, c.current, c.edit, out)) << c.current;
        const plexo::any_map after = scenix::merge(at, out.camera);
        std::vector<std::string> got = names(after);
        if (c.edit == scene_edit_t::add)
            got[2] = ""; // the new scene's name is the scene graph's choice
        EXPECT_EQ(got, c.names) << c.current;
        EXPECT_EQ(scenix::camera_current_scene(after), c.new_current) << c.current;
        EXPECT_EQ(fovs(after), c.fovs) << c.current;
        EXPECT_EQ(out.time, scenix::camera_scene_time(after, c.new_current)) << c.current;
    }
}

TEST(CameraSceneEdit, EditsThatAreNotAllowedChangeNothing)
{
    const plexo::any_map one{{sp::_type_, sp::_perspective_}};
    const plexo::any_map three = camera_of({scene("A"), scene("B"), scene("C")}, 0);
    struct case_t {
        const plexo::any_map* camera;
        int current;
        scene_edit_t edit;
    };
    for (const case_t& c : {case_t{&one, 0, scene_edit_t::remove}, case_t{&one, 0, scene_edit_t::move_down},
                            case_t{&three, 2, scene_edit_t::move_down}, case_t{&three, 0, scene_edit_t::move_up}}) {
        app::camera_edit_t out;
        out.time = -7.0f;
        EXPECT_FALSE(app::edit_camera_scenes(*c.camera, {}, c.current, c.edit, out));
        EXPECT_TRUE(out.camera.empty());
        EXPECT_EQ(out.time, -7.0f);
    }
}

TEST(CameraSceneEdit, LongerDurationMovesTheLaterScenesAndKeepsTheirValues)
{
    plexo::any_map camera = camera_of({scene("A"), scene("B")}, 0);
    plexo::any_map out = camera;
    scenix::update_scene(camera, camera, sp::_fov_, 1, 50.0f, out);
    camera = scenix::merge(camera, out);
    ASSERT_EQ(scenix::camera_scene_time(camera, 1), 2.0f);

    app::camera_edit_t edit;
    app::retime_camera_scene(camera, {}, sp::_scene_dt_, 3.0f, edit);
    const plexo::any_map after = scenix::merge(camera, edit.camera);
    EXPECT_EQ(scenix::camera_scene_time(after, 1), 4.0f);
    EXPECT_EQ(app::camera_scene_duration(after, sp::_scene_dt_), 3.0f);
    EXPECT_EQ(fovs(after), (std::vector<float>{30.0f, 50.0f}));

    // A camera without a scene list takes the edit as its one scene.
    app::camera_edit_t single;
    app::retime_camera_scene({{sp::_type_, sp::_perspective_}}, {}, sp::_transition_dt_, 2.5f, single);
    EXPECT_EQ(app::camera_scene_duration(single.camera, sp::_transition_dt_), 2.5f);
    EXPECT_EQ(app::camera_scene_duration(single.camera, sp::_scene_dt_), 1.0f);
}

TEST(CameraSceneEdit, RowsShowOneForAnIndexOutsideTheList)
{
    const plexo::any_map camera = camera_of({scene("A", 2.0f, 3.0f), scene("B", 4.0f, 5.0f)}, 7);
    EXPECT_EQ(app::camera_scene_duration(camera, sp::_scene_dt_), 1.0f);
    EXPECT_EQ(app::camera_scene_duration(camera, sp::_transition_dt_), 1.0f);
    plexo::any_map at = camera;
    at[sp::_current_scene_] = 1;
    EXPECT_EQ(app::camera_scene_duration(at, sp::_scene_dt_), 4.0f);
    EXPECT_EQ(app::camera_scene_duration(at, sp::_transition_dt_), 5.0f);
}

// ---- The camera list ----

void add_camera(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& parent, const boost::any& name,
                const std::string& holder)
{
    const auto transform = scenix::create_transform_path_node(graph, parent, {{sp::_name_, holder}}, {}, 0, 1, 0);
    plexo::any_map params{{sp::_type_, sp::_perspective_}};
    if (!name.empty())
        params[sp::_name_] = name;
    graph->add_path_nodes({transform, scenix::create_camera_path_node(graph, transform->get_path(), params, {})});
}

TEST(CameraList, SortsByUtf16CodeUnitsAndTakesTheFirstNamedCameraOfEachTopLevelNode)
{
    const auto graph = scenix::create_scenix();
    graph->init();
    const auto root = graph->get_root_path();
    add_camera(graph, root, std::string("b"), "b Transform");
    add_camera(graph, root, std::string("B"), "B Transform");
    add_camera(graph, root, std::string("a"), "a Transform");
    add_camera(graph, root, std::string("ab"), "ab Transform");
    // Beyond the basic plane: its surrogates sort before U+FF41 in UTF-16, though its code
    // point is the larger.
    add_camera(graph, root, std::string("\xF0\x9F\x93\xB7"), "emoji Transform");
    add_camera(graph, root, std::string("\xEF\xBD\x81"), "fullwidth Transform");
    // A group holding two cameras lists only the first in path order.
    const auto group = scenix::create_transform_path_node(graph, root, {{sp::_name_, std::string("Group")}}, {}, 0, 0, 0);
    graph->add_path_nodes({group});
    add_camera(graph, group->get_path(), std::string("first"), "1");
    add_camera(graph, group->get_path(), std::string("second"), "2");
    // A group whose first camera has no text name lists nothing.
    const auto other = scenix::create_transform_path_node(graph, root, {{sp::_name_, std::string("Other")}}, {}, 0, 0, 0);
    graph->add_path_nodes({other});
    add_camera(graph, other->get_path(), 5, "1");
    add_camera(graph, other->get_path(), std::string("hidden"), "2");

    std::vector<std::string> listed;
    for (const auto& entry : app::list_cameras(graph)) {
        listed.push_back(entry.name);
        EXPECT_EQ(graph->get_path_nodes()->find(entry.path)->get_params()->get().at(sp::_name_).type(), typeid(std::string));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"B", "a", "ab", "b", "first", "\xF0\x9F\x93\xB7", "\xEF\xBD\x81"}));
}

} // namespace
