/*
 * Tests the document held by the application manager: the default document settings and new_scene,
 * which builds a fresh scene graph, render scene, renderer and asset manager. It also covers
 * set_document_params sending changes to the renderer, the selection sets and the current-sensor
 * lookups. The Document fixture gives the manager a device that can be told to fail and a fresh
 * command manager. record_renderer swaps in a renderer that records each parameter map it
 * receives, so a test can check exactly what reached it. Maps are compared with same, and at reads
 * one typed value from a map.
 */
#include "app/core/application/app_manager.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"

#include "app/core/core_test_support.h"
#include "app/core/document_test_support.h"

#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/path.h"

#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace dk = app::document_key;
namespace pk = app::placement_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using document_test::same;
using scenix::math::vec2f;
using scenix::math::vec2i;
using scenix::math::vec3f;

// Throws key_not_found for a missing key and bad_any_cast when the stored type differs from T, so
// a test fails on either instead of reading a default.
template <class T>
T at(const plexo::any_map& m, const plexo::ustring& key)
{
    const auto it = m.find(key);
    if (it == m.end())
        throw plexo::key_not_found(key);
    return boost::any_cast<T>(it->second);
}

// The graph's path nodes as path strings, in the order the graph returns them.
std::vector<std::string> names_of(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    std::vector<std::string> out;
    for (const auto& n : *graph->get_path_nodes())
        out.push_back(scenix::to_string(n->get_path()));
    return out;
}

// The defaults hold 9 keys and no current sensor or selections; new_scene adds the current sensor
// later. The placement map has 15 entries: four alignments, nine zero biases and random-rotation
// limits, and the two random-scale limits of 1.
TEST(DocumentSettings, DefaultsFollowTheTables)
{
    const plexo::any_map s = app::make_default_document_settings();
    EXPECT_EQ(s.size(), 9u);
    EXPECT_FALSE(s.count(dk::current_sensor));
    EXPECT_FALSE(s.count(dk::selections));
    EXPECT_EQ(at<float>(s, dk::current_time), 0.0f);
    EXPECT_FALSE(at<bool>(s, dk::motion_blur));
    EXPECT_EQ(at<float>(s, sp::_shutter_speed_), 50.0f);
    EXPECT_FALSE(at<bool>(s, dk::fit_viewport));
    EXPECT_EQ(at<vec2i>(s, dk::anim_resolution), vec2i(720, 480));
    EXPECT_EQ(at<float>(s, dk::anim_quality), 4.0f);
    EXPECT_EQ(at<float>(s, dk::anim_fps), 25.0f);

    const auto renderer = at<plexo::any_map>(s, dk::renderer);
    EXPECT_EQ(renderer.size(), 5u);
    EXPECT_EQ(at<plexo::ustring>(renderer, sp::_type_).string(), "gi renderer");
    EXPECT_EQ(at<vec2i>(renderer, vp::_resolution_), vec2i(1920, 1080));
    EXPECT_EQ(at<vec3f>(renderer, sp::_scale_), vec3f(1.f, 1.f, 1.f));
    EXPECT_EQ(at<float>(renderer, sp::_gain_), 1.0f);
    EXPECT_EQ(at<float>(renderer, vp::_clamping_), 3.4028235e38f);

    const auto placement = at<plexo::any_map>(s, dk::ast_dlg);
    EXPECT_TRUE(same(placement, app::make_default_placement_params()));
    EXPECT_EQ(placement.size(), 15u);
    EXPECT_EQ(at<plexo::ustring>(placement, pk::x_align), sp::_center_);
    EXPECT_EQ(at<plexo::ustring>(placement, pk::y_align), sp::_center_);
    EXPECT_EQ(at<plexo::ustring>(placement, pk::z_align), sp::_min_);
    EXPECT_EQ(at<plexo::ustring>(placement, sp::_dir_align_), sp::_pos_z_axis_);
    for (const auto* key : {&pk::x_bias, &pk::y_bias, &pk::z_bias, &pk::x_rnd_rot_min, &pk::x_rnd_rot_max, &pk::y_rnd_rot_min,
                            &pk::y_rnd_rot_max, &pk::z_rnd_rot_min, &pk::z_rnd_rot_max})
        EXPECT_EQ(at<float>(placement, *key), 0.0f) << key->string();
    EXPECT_EQ(at<float>(placement, pk::rnd_sc_min), 1.0f);
    EXPECT_EQ(at<float>(placement, pk::rnd_sc_max), 1.0f);
}

class Document : public ::testing::Test {
protected:
    // Without a real render device the test is marked failed but still runs on. The manager takes
    // the failing device, so a test can make renderer creation fail by setting its flag.
    Document()
    {
        if (!document_test::real_device())
            ADD_FAILURE() << "no render device in " << LUMIVEX_BIN_DIR;
        manager.device = device;
        command::create_command_manager(nullptr, command::iid_command_manager, manager.command_manager.out());
    }

    // A recording renderer in place of the document's, with `settings` as the settings.
    document_test::recording_renderer_t* record_renderer(plexo::any_map settings)
    {
        // The manager keeps the recorder through its renderer pointer. The returned raw pointer
        // lets the test read its calls while the manager holds it. The scene graph is replaced by
        // an empty one and the settings are replaced whole.
        auto* r = new document_test::recording_renderer_t;
        manager.renderer = plexo::iptr<vorta::i_renderer_t>(r);
        manager.scene_graph = scenix::create_scenix();
        manager.document_settings = std::move(settings);
        return r;
    }

    plexo::iptr<document_test::failing_device_t> device{new document_test::failing_device_t};
    app::app_manager_t manager{nullptr};
};

// A new document is paused but not stopped and caches no asset. Its settings equal the defaults
// plus the current sensor, which is the camera transform's path. The graph holds exactly an
// environment and a perspective camera, each below its transform. The camera looks from (500, 500,
// 500) at the origin with z up, and the environment is found as the hdri light.
TEST_F(Document, NewSceneMakesTheDefaultDocumentPausedAndPreprocessed)
{
    manager.new_scene();
    ASSERT_TRUE(manager.scene_graph && manager.render_scene && manager.renderer && manager.asset_manager);
    EXPECT_EQ(manager.notify_asset_manager(), 0) << "a new document caches no asset";
    EXPECT_TRUE(manager.renderer->is_paused());
    EXPECT_FALSE(manager.renderer->is_stopped());

    plexo::any_map expected = app::make_default_document_settings();
    const scenix::path_t camera_transform = {"Perspective Transform"};
    expected[dk::current_sensor] = scenix::path_to_any_vector(camera_transform);
    EXPECT_TRUE(same(manager.document_settings, expected));
    EXPECT_EQ(manager.get_current_sensor_path(), camera_transform);
    EXPECT_EQ(manager.scene_graph->get_current_camera_path(), camera_transform);

    EXPECT_EQ(names_of(manager.scene_graph),
              (std::vector<std::string>{"/Environment Transform", "/Environment Transform/Environment", "/Perspective Transform",
                                        "/Perspective Transform/Perspective"}));
    const auto transform = scenix::find_path_node(manager.scene_graph, camera_transform);
    ASSERT_TRUE(transform && transform->is_camera());
    const plexo::any_map lookat = {{sp::_xform_type_, sp::_lookat_},
                                   {sp::_eye_, vec3f(500.f, 500.f, 500.f)},
                                   {sp::_target_, vec3f(0.f, 0.f, 0.f)},
                                   {sp::_up_, vec3f(0.f, 0.f, 1.f)}};
    EXPECT_TRUE(same(transform->get_transform_params()->get(), lookat));

    const auto camera = manager.get_current_sensor_node();
    ASSERT_TRUE(camera);
    const plexo::any_map camera_params = {
        {sp::_name_, std::string("Perspective")}, {sp::_type_, sp::_perspective_},   {sp::_fov_, 30.0f},
        {sp::_lens_radius_, 0.0f},                {sp::_auto_focus_, true},          {sp::_center_, vec2f(0.f, 0.f)},
        {sp::_scale_, 1.0f},                      {sp::_shutter_speed_, 50.0f},      {sp::_eye_, vec3f(0.f, 0.f, 0.f)},
        {sp::_direction_, vec3f(1.f, 0.f, 0.f)},  {sp::_up_, vec3f(0.f, 0.f, 1.f)}, {sp::_locked_, false}};
    EXPECT_TRUE(same(camera->get_params()->get(), camera_params));
    EXPECT_FALSE(manager.is_current_sensor_locked());
    EXPECT_FALSE(manager.is_current_sensor_imported());

    const auto light = scenix::find_light_by_type(manager.scene_graph, sp::_hdri_);
    ASSERT_TRUE(light.first && light.second);
    EXPECT_EQ(scenix::to_string(light.second->get_path()), "/Environment Transform/Environment");
    EXPECT_TRUE(light.first->is_light());
    EXPECT_EQ(at<std::string>(light.second->get_params()->get(), sp::_name_), "Environment");
}

// Two recorded edits and one undo leave one command on each stack. A second new_scene must give an
// equal document in a new graph and clear both stacks. The final undo then finds nothing, so
// anim_fps stays at its default of 25 instead of taking an old command's value.
TEST_F(Document, NewSceneTwiceGivesEqualDocumentsAndEmptiesTheUndoStacks)
{
    manager.new_scene();
    const plexo::any_map first = manager.document_settings;
    const auto first_names = names_of(manager.scene_graph);
    const auto first_graph = manager.scene_graph;

    // An edit of the first document, undone once and then redone: both stacks hold it.
    const plexo::any_map faster = {{dk::anim_fps, 60.0f}};
    manager.command_manager->execute_and_record(app::create_params_command(&manager, {{dk::anim_fps, 5.0f}}, faster, 0x1200), nullptr);
    manager.command_manager->execute_and_record(app::create_params_command(&manager, faster, {{dk::anim_fps, 30.0f}}, 0x1200), nullptr);
    manager.command_manager->undo();
    ASSERT_TRUE(manager.command_manager->peek_undo() && manager.command_manager->peek_redo());

    manager.new_scene();
    EXPECT_NE(manager.scene_graph, first_graph);
    EXPECT_TRUE(same(manager.document_settings, first));
    EXPECT_EQ(names_of(manager.scene_graph), first_names);
    EXPECT_FALSE(manager.command_manager->peek_undo());
    EXPECT_FALSE(manager.command_manager->peek_redo());
    manager.command_manager->undo();
    EXPECT_EQ(at<float>(manager.document_settings, dk::anim_fps), 25.0f) << "Undo after New replayed an old command";
}

// The device fails when the renderer is made, so new_scene throws. Every member, the settings with
// the changed fps, the selection and the camera path must still be those of the open document. The
// new document's parts are therefore built before any of them replaces the old.
TEST_F(Document, FailingNewSceneKeepsTheOpenDocument)
{
    manager.new_scene();
    manager.document_settings[dk::anim_fps] = 12.0f;
    const auto graph = manager.scene_graph;
    const auto scene = manager.render_scene;
    const auto renderer = manager.renderer;
    const auto asset_manager = manager.asset_manager;
    const plexo::any_map settings = manager.document_settings;
    const scenix::path_node_set_t chosen = {manager.get_current_sensor_node()};
    manager.set_selection(chosen);

    device->fail_renderer = true;
    EXPECT_THROW(manager.new_scene(), std::runtime_error);
    EXPECT_EQ(manager.scene_graph, graph);
    EXPECT_EQ(manager.render_scene, scene);
    EXPECT_EQ(manager.renderer, renderer);
    EXPECT_EQ(manager.asset_manager, asset_manager);
    EXPECT_TRUE(same(manager.document_settings, settings));
    EXPECT_EQ(manager.selection, chosen);
    EXPECT_EQ(manager.scene_graph->get_current_camera_path(), manager.get_current_sensor_path());
}

// Setting the time sends one map holding just the shutter open and close. Open is the time. With
// motion blur on, close is the time plus 1 / speed, so speed 50 gives 2 + 0.02 = 2.02 and speed 10
// gives 2.1; with motion blur off, close equals the time. An absent, double, zero, negative,
// infinite or NaN speed all act as 50.
TEST_F(Document, ShutterFollowsTimeMotionBlurAndSpeed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct row_t {
        const char* name;
        plexo::any_map settings;
        float close;
    };
    const row_t rows[] = {
        {"motion blur off", {}, 2.0f},
        {"motion blur, speed 50", {{dk::motion_blur, true}, {sp::_shutter_speed_, 50.0f}}, 2.02f},
        {"motion blur, speed 10", {{dk::motion_blur, true}, {sp::_shutter_speed_, 10.0f}}, 2.1f},
        {"speed absent", {{dk::motion_blur, true}}, 2.02f},
        {"speed a double", {{dk::motion_blur, true}, {sp::_shutter_speed_, 10.0}}, 2.02f},
        {"speed 0", {{dk::motion_blur, true}, {sp::_shutter_speed_, 0.0f}}, 2.02f},
        {"speed negative", {{dk::motion_blur, true}, {sp::_shutter_speed_, -5.0f}}, 2.02f},
        {"speed infinite", {{dk::motion_blur, true}, {sp::_shutter_speed_, inf}}, 2.02f},
        {"speed NaN", {{dk::motion_blur, true}, {sp::_shutter_speed_, nan}}, 2.02f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        auto* renderer = record_renderer(r.settings);
        manager.set_document_params({{dk::current_time, 2.0f}});
        ASSERT_EQ(renderer->calls.size(), 1u);
        const plexo::any_map& shutter = renderer->calls[0];
        EXPECT_EQ(shutter.size(), 2u);
        EXPECT_EQ(at<float>(shutter, vp::_shutter_open_), 2.0f);
        EXPECT_NEAR(at<float>(shutter, vp::_shutter_close_), r.close, 1e-6f);
        EXPECT_EQ(at<float>(manager.document_settings, dk::current_time), 2.0f);
    }
}

// fit_viewport only updates the stored value: nothing reaches the renderer and no key is added. A
// renderer map is passed to the renderer as given and merged into the stored one, so the
// resolution survives a change of gain.
TEST_F(Document, SettingsThatDoNotRenderOnlyMerge)
{
    auto* renderer = record_renderer(app::make_default_document_settings());
    manager.set_document_params({{dk::fit_viewport, true}});
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_TRUE(at<bool>(manager.document_settings, dk::fit_viewport));
    EXPECT_EQ(manager.document_settings.size(), app::make_default_document_settings().size());

    manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_gain_, 2.0f}}}});
    ASSERT_EQ(renderer->calls.size(), 1u);
    EXPECT_TRUE(same(renderer->calls[0], {{sp::_gain_, 2.0f}}));
    const auto stored = at<plexo::any_map>(manager.document_settings, dk::renderer);
    EXPECT_EQ(at<float>(stored, sp::_gain_), 2.0f);
    EXPECT_EQ(at<vec2i>(stored, vp::_resolution_), vec2i(1920, 1080)) << "the renderer map is merged, not replaced";
}

// Each row pairs an acceptable change with a bad one. The call throws and leaves the camera path,
// the settings and the renderer untouched, so the whole map is checked before any of it is
// applied. A non-text renderer type fails as well as an unknown one.
TEST_F(Document, RejectedParametersChangeNothing)
{
    const scenix::path_t elsewhere = {"Other Transform"};
    struct row_t {
        const char* name;
        plexo::any_map params;
    };
    const row_t rows[] = {
        {"renderer not a map", {{dk::current_sensor, scenix::path_to_any_vector(elsewhere)}, {dk::renderer, 5}}},
        {"unknown renderer type",
         {{dk::current_sensor, scenix::path_to_any_vector(elsewhere)}, {dk::renderer, plexo::any_map{{sp::_type_, plexo::ustring("bogus")}}}}},
        {"renderer type not a text",
         {{dk::current_sensor, scenix::path_to_any_vector(elsewhere)}, {dk::renderer, plexo::any_map{{sp::_type_, 3}}}}},
        {"sensor not a path", {{dk::current_time, 3.0f}, {dk::current_sensor, std::string("Other")}}},
        {"sensor with a non-name", {{dk::current_time, 3.0f}, {dk::current_sensor, std::vector<boost::any>{boost::any(1)}}}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        plexo::any_map settings = app::make_default_document_settings();
        settings[dk::current_sensor] = scenix::path_to_any_vector({"Perspective Transform"});
        auto* renderer = record_renderer(settings);
        manager.scene_graph->set_current_camera_path({"Perspective Transform"});
        EXPECT_ANY_THROW(manager.set_document_params(r.params));
        EXPECT_EQ(manager.scene_graph->get_current_camera_path(), scenix::path_t{"Perspective Transform"});
        EXPECT_TRUE(same(manager.document_settings, settings));
        EXPECT_TRUE(renderer->calls.empty());
    }
    // The two failures of the renderer map are the ones its readers know.
    record_renderer({});
    EXPECT_THROW(manager.set_document_params({{dk::renderer, 5}}), boost::bad_any_cast);
    EXPECT_THROW(manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, plexo::ustring("bogus")}}}}), std::runtime_error);
}

// On the real renderer a known type is kept in the settings, and the camera path is taken even
// when no node has it. The sensor lookups then give null and false instead of throwing.
TEST_F(Document, RealRendererTakesAKnownTypeAndTheCameraPath)
{
    manager.new_scene();
    manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}}},
                                 {dk::current_sensor, scenix::path_to_any_vector({"Elsewhere"})}});
    EXPECT_EQ(at<plexo::ustring>(at<plexo::any_map>(manager.document_settings, dk::renderer), sp::_type_), vp::_albedo_renderer_);
    EXPECT_EQ(manager.scene_graph->get_current_camera_path(), scenix::path_t{"Elsewhere"});
    EXPECT_FALSE(manager.get_current_sensor_node());
    EXPECT_FALSE(manager.is_current_sensor_locked());
}

// Outer and Inner are nested assets and Lone a separate asset. The sphere is a geometry instance
// placed under Outer, and the transform node has an empty path.
class Selection : public Document {
protected:
    Selection()
    {
        manager.scene_graph = graph;
        outer = add({"Outer"}, asset());
        inner = add({"Outer", "Inner"}, asset());
        lone = add({"Lone"}, asset());
        ball = scenix::create_sphere_path_node(graph, {"Outer"}, {}, {});
        graph->add_path_nodes({ball});
        holder = scenix::create_transform_path_node(graph, {}, {}, {}, 1, 0, 0);
        graph->add_path_nodes({holder});
    }

    static plexo::iptr<scenix::i_node_t> asset()
    {
        return plexo::iptr<scenix::i_node_t>::query(scenix::create_asset(nullptr, {}, {}, false), scenix::iid_node);
    }

    // Makes a path node for the node at the given path, adds it to the graph and returns it for
    // use in selections.
    scenix::path_node_ptr add(const scenix::path_t& path, const plexo::iptr<scenix::i_node_t>& node)
    {
        auto n = graph->make_path_node(path, node);
        graph->add_path_nodes({n});
        return n;
    }

    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    scenix::path_node_ptr outer, inner, lone, ball, holder;
};

// All five nodes stay in the selection. Inner is dropped from the assets because Outer, its
// ancestor, is selected too. The sphere is the only geometry instance, and the transform joins
// neither set. Selected alone, Inner counts as an asset.
TEST_F(Selection, NestedAssetsGiveWayToTheOuterOne)
{
    manager.set_selection({outer, inner, lone, ball, holder});
    EXPECT_EQ(manager.selection.size(), 5u);
    EXPECT_EQ(manager.selected_assets, (scenix::path_node_set_t{outer, lone}));
    EXPECT_EQ(manager.selected_geometry_instances, scenix::path_node_set_t{ball});

    manager.set_selection({inner});
    EXPECT_EQ(manager.selected_assets, scenix::path_node_set_t{inner}) << "alone, the inner asset is selected";
}

// An empty selection clears both derived sets as well, not only the selection.
TEST_F(Selection, EmptySelectionEmptiesAllThreeSets)
{
    manager.set_selection({outer, ball});
    manager.set_selection({});
    EXPECT_TRUE(manager.selection.empty());
    EXPECT_TRUE(manager.selected_assets.empty());
    EXPECT_TRUE(manager.selected_geometry_instances.empty());
}

// set_selection gets a reference to one of the manager's own sets, which it rebuilds. The result
// must still be Outer alone, in both the selection and the assets, with no geometry.
TEST_F(Selection, SelectingADerivedSetIsSafe)
{
    manager.set_selection({outer, inner, ball});
    manager.set_selection(manager.selected_assets);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{outer});
    EXPECT_EQ(manager.selected_assets, scenix::path_node_set_t{outer});
    EXPECT_TRUE(manager.selected_geometry_instances.empty());
}

// Only a bool true counts as locked; an int 1 does not. A stored sensor that is a text, or a
// vector holding a non-name, gives an empty path, no node and false for both flags. A missing key
// also gives an empty path.
TEST_F(Document, CurrentSensorLookupsNeverThrow)
{
    manager.new_scene();
    const auto camera = manager.get_current_sensor_node();
    ASSERT_TRUE(camera);
    camera->set_local_params(manager.scene_graph->make_params({{sp::_locked_, true}}));
    EXPECT_TRUE(manager.is_current_sensor_locked());
    camera->set_local_params(manager.scene_graph->make_params({{sp::_locked_, 1}}));
    EXPECT_FALSE(manager.is_current_sensor_locked()) << "not a bool";

    for (const boost::any& stored : {boost::any(std::string("x")), boost::any(std::vector<boost::any>{boost::any(2.0)})}) {
        manager.document_settings[dk::current_sensor] = stored;
        EXPECT_TRUE(manager.get_current_sensor_path().empty());
        EXPECT_FALSE(manager.get_current_sensor_node());
        EXPECT_FALSE(manager.is_current_sensor_locked());
        EXPECT_FALSE(manager.is_current_sensor_imported());
    }
    manager.document_settings.erase(dk::current_sensor);
    EXPECT_TRUE(manager.get_current_sensor_path().empty());
}

// Given keys overwrite, others are kept and new ones are added: b becomes 3, a stays 1 and c is
// added.
TEST_F(Document, MergeSettingsLaysValuesOverTheSettings)
{
    manager.settings = {{"a", 1}, {"b", 2}};
    manager.merge_settings({{"b", 3}, {"c", 4}});
    EXPECT_TRUE(same(manager.settings, {{"a", 1}, {"b", 3}, {"c", 4}}));
}

} // namespace
