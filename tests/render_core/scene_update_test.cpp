/*
 * Checks what an update of the render scene derives from the scene graph: the bounding box and
 * sphere, progress reports, when a record keeps or rebuilds its instance, transform samples over
 * the shutter, the environment at id zero, and lookups by path and id. Each test builds a graph
 * with add_group and add_child, calls make_scene once, then update, and reads the results through
 * record_of and the scene. Edits made between two updates show what the second update redoes and
 * what it leaves alone.
 */
#include "scene_fixture.h"

#include "base/i_environment.h"
#include "base/i_medium.h"
#include "math/i_transform.h"

#include "scenix/keyframes.h"

#include <cmath>

using namespace scene_fixture;

namespace {

using update_test = scene_test;

// Compares only the x, y and z lanes, within 1e-5; the w lane is never checked, and `what` labels
// any failure.
void expect_lanes(const simd::float4& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x(), x, 1e-5f) << what;
    EXPECT_NEAR(v.y(), y, 1e-5f) << what;
    EXPECT_NEAR(v.z(), z, 1e-5f) << what;
}

TEST_F(update_test, a_scene_without_geometry_has_the_unit_box_and_radius_sqrt3)
{
    // With no geometry, the scene falls back to the box [-1, 1]³, whose half diagonal is √(1+1+1)
    // = √3.
    make_scene();
    update();
    expect_lanes(scene->get_bounds().min, -1, -1, -1, "min");
    expect_lanes(scene->get_bounds().max, 1, 1, 1, "max");
    expect_lanes(scene->sphere_center(), 0, 0, 0, "centre");
    EXPECT_FLOAT_EQ(scene->sphere_radius(), std::sqrt(3.0f));
    // Zero means no dirty flags are left after one update.
    EXPECT_EQ(scene->dirty(), 0u);
    const auto vacuum = internal->get_medium();
    ASSERT_TRUE(vacuum);
    EXPECT_EQ(vacuum->get_precedence(), 0);
    // A second update with no edits must hand back the very same medium pointer.
    update();
    EXPECT_EQ(internal->get_medium(), vacuum) << "the same vacuum for the life of the scene";
}

TEST_F(update_test, a_unit_cube_grows_by_ten_percent_about_its_centre)
{
    auto group = add_group("Cube");
    add_child(group, "Mesh", make_mesh(cube(0, 1)));
    make_scene();
    update();
    // The box [0, 1] grows by 10% of its width of 1, which is 0.05 on each side, giving [-0.05,
    // 1.05].
    expect_lanes(scene->get_bounds().min, -0.05f, -0.05f, -0.05f, "min");
    expect_lanes(scene->get_bounds().max, 1.05f, 1.05f, 1.05f, "max");
    expect_lanes(scene->sphere_center(), 0.5f, 0.5f, 0.5f, "centre");
    // The radius is half the diagonal of the grown box: 0.55·√3 ≈ 0.55·1.7321 ≈ 0.9526.
    EXPECT_NEAR(scene->sphere_radius(), 0.55f * std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(scene->sphere_radius(), 0.9526f, 1e-4f);
}

TEST_F(update_test, progress_counts_the_group_and_its_children)
{
    auto group = add_group("Group");
    for (const char* name : {"A", "B", "C"})
        add_child(group, name, make_mesh(cube(0, 1)));
    make_scene();
    std::vector<float> values;
    std::vector<std::string> texts;
    // Calls the internal update directly with a zero shutter, so that every progress report can be
    // captured.
    internal->update(
        [&](float f, const std::string& text) {
            values.push_back(f);
            texts.push_back(text);
        },
        0, 0);
    // One group of three children gives six reports: two at 0, then 0.2, 0.4 and 0.6, ending at 1.
    const std::vector<float> expected{0, 0, 0.2f, 0.4f, 0.6f, 1};
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(values[i], expected[i]) << i;
    for (const auto& t : texts)
        EXPECT_EQ(t, scenix::_Tr("Updating Scene"));
}

TEST_F(update_test, a_visibility_edit_keeps_the_instance_and_passes_new_flags)
{
    auto group = add_group("Group");
    add_child(group, "A", make_mesh(cube(0, 1)));
    auto b = add_child(group, "B", make_mesh(cube(2, 3)));
    make_scene();
    update();
    // Keeps the raw pointer so the next check can tell a reused instance from a rebuilt one.
    i_instance_t* before = record_of(group)->object.get();
    ASSERT_NE(before, nullptr);
    // The group instance holds one flag entry per child; both start at 0.
    EXPECT_EQ(before->get_flags(), flag_list({0, 0}));

    b->set_params(graph->make_params({{sp::_visible_, false}}));
    update();
    EXPECT_EQ(record_of(group)->object.get(), before);
    // Hiding B only changes its entry to 1, and the existing instance object is kept.
    EXPECT_EQ(record_of(group)->object->get_flags(), flag_list({0, 1}));
}

TEST_F(update_test, a_tessellation_edit_builds_a_new_instance_and_reattaches)
{
    auto group = add_group("Group");
    auto child = add_child(group, "A", make_mesh(cube(0, 1)));
    make_scene();
    update();
    const auto before = record_of(group)->object;
    // Id 0 belongs to the environment, so the first group is attached at id 1.
    ASSERT_EQ(scene->get_object(1), before);

    child->set_params(graph->make_params({{sp::_tessellation_, 2.0f}}));
    update();
    const auto after = record_of(group)->object;
    EXPECT_NE(after, before);
    // A tessellation change needs a new instance, yet it keeps id 1, and the new value shows up in
    // the record's shape key.
    EXPECT_EQ(scene->get_object(1), after) << "the new instance is attached under the same id";
    EXPECT_EQ(record_of(group)->shape_keys.begin()->tessellation, 2.0f);
}

TEST_F(update_test, an_inactive_child_is_left_out_of_its_group)
{
    auto group = add_group("Group");
    add_child(group, "A", make_mesh(cube(0, 1)));
    add_child(group, "B", make_mesh(cube(5, 6)), {{sp::_active_, false}});
    make_scene();
    update();
    // Only the active child becomes a path node of the group instance.
    EXPECT_EQ(record_of(group)->object->get_path_nodes().size(), 1u);
    // If cube B at [5, 6] had been counted, the box maximum would lie well past 1.05.
    expect_lanes(scene->get_bounds().max, 1.05f, 1.05f, 1.05f, "the inactive cube adds nothing");
}

TEST_F(update_test, transforms_have_one_sample_unless_animated_over_an_open_shutter)
{
    scenix::keyframes_t<vec3f> slide{{{0.f, {0.f, 0.f, 0.f}}, {1.f, {3.f, 0.f, 0.f}}}};
    auto moving = add_group("Moving", {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, slide}});
    add_child(moving, "A", make_mesh(cube(0, 1)));
    auto still = add_group("Still");
    add_child(still, "B", make_mesh(cube(0, 1)));
    make_scene();

    struct case_t {
        float open, close;
        std::uint64_t moving_samples;
    };
    // A zero-length shutter at 0.5 gives the moving group one sample; the shutter [0, 1] gives it
    // 16. The still group gets one sample in both cases.
    for (const auto& c : {case_t{0.5f, 0.5f, 1}, case_t{0.f, 1.f, 16}}) {
        // Every transform is recomputed.
        for (const auto& node : {moving, still})
            node->set_transform_params(node->get_transform_params());
        update(c.open, c.close);
        EXPECT_EQ(record_of(moving)->transform->get_sample_count(), c.moving_samples) << c.open << " " << c.close;
        EXPECT_EQ(record_of(still)->transform->get_sample_count(), 1u);
        // The group instance must point at the record's current transform after each
        // re-evaluation.
        EXPECT_EQ(record_of(moving)->object->get_transform(), record_of(moving)->transform);
    }
    // 16 samples evenly over [0, 1], both ends included.
    const auto& t = record_of(moving)->transform;
    EXPECT_NEAR(t->get_sample(0).t.x(), 0.0f, 1e-6f);
    // Sample k lies at time k/15, and x slides linearly from 0 to 3, so x = k/5: sample 5 is at 1
    // and sample 15 is at 3.
    EXPECT_NEAR(t->get_sample(5).t.x(), 1.0f, 1e-5f);
    EXPECT_NEAR(t->get_sample(15).t.x(), 3.0f, 1e-5f);
}

TEST_F(update_test, a_new_shutter_alone_moves_the_animated_records_only)
{
    scenix::keyframes_t<vec3f> slide{{{0.f, {0.f, 0.f, 0.f}}, {1.f, {3.f, 0.f, 0.f}}}};
    auto moving = add_group("Moving", {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, slide}});
    add_child(moving, "A", make_mesh(cube(0, 1)));
    auto still = add_group("Still");
    add_child(still, "B", make_mesh(cube(0, 1)));
    make_scene();
    update(0, 0);
    const auto still_transform = record_of(still)->transform;
    const auto first = record_of(moving)->transform;

    // No graph edit: only the time differs.
    update(0.5f, 0.5f);
    // At time 0.5, halfway along the slide, x = 1.5.
    EXPECT_NEAR(record_of(moving)->transform->get_sample(0).t.x(), 1.5f, 1e-6f);
    EXPECT_EQ(record_of(moving)->object->get_transform(), record_of(moving)->transform);
    // The still group has no animation, so its transform object survives a change of time alone.
    EXPECT_EQ(record_of(still)->transform, still_transform);
    // The moved cube spans [1.5, 2.5] and the still one [0, 1], so the scene box is [0, 2.5] grown
    // by 0.05·2.5 on each side.
    EXPECT_NEAR(scene->get_bounds().max.x(), 2.5f + 0.05f * 2.5f, 1e-5f) << "the scene box follows the moved cube";

    const auto second = record_of(moving)->transform;
    EXPECT_NE(second, first);
    update(0.5f, 0.5f);
    // Updating again over the same interval must keep the transform object.
    EXPECT_EQ(record_of(moving)->transform, second) << "the same interval evaluates nothing again";
}

TEST_F(update_test, a_static_move_is_applied_when_nothing_is_animated)
{
    auto group = add_group("Group");
    add_child(group, "A", make_mesh(cube(0, 1)));
    make_scene();
    update();
    group->set_transform_params(
        graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f{10.f, 0.f, 0.f}}}));
    update();
    EXPECT_NEAR(record_of(group)->transform->get_sample(0).t.x(), 10.0f, 1e-6f);
    EXPECT_NEAR(record_of(group)->object->get_transform()->get_sample(0).t.x(), 10.0f, 1e-6f);
    // Translating the cube by 10 puts its grown box at min x = 10 − 0.05 = 9.95.
    expect_lanes(scene->get_bounds().min, 9.95f, -0.05f, -0.05f, "the moved cube's box");
}

TEST_F(update_test, instance_zero_is_a_null_environment_without_one_in_the_graph)
{
    auto group = add_group("Group");
    add_child(group, "A", make_mesh(cube(0, 1)));
    make_scene();
    update();
    // Two objects are attached: the environment at id 0 and the group at id 1.
    ASSERT_EQ(scene->attached().size(), 2u);
    const auto environment = plexo::iptr<i_environment_t>::query(scene->get_object(0), iid_environment);
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->get_power(), 0.0f);
    EXPECT_FALSE(scene->has_lights());
    EXPECT_EQ(scene->environment_weight(), 0.0f);
    // Only the environment's key.
    ASSERT_EQ(scene->emitter_keys().size(), 1u);
    EXPECT_EQ(scene->emitter_keys()[0].instance, 0u);
    // The environment's emitter key is instance 0, with emitter index −1.
    EXPECT_EQ(scene->emitter_keys()[0].emitter, -1);
}

TEST_F(update_test, the_graphs_environment_takes_id_zero_and_inactive_lights_are_skipped)
{
    // A transform node holding lights takes the place of the environment; its only child, "Off",
    // is an inactive HDRI light.
    auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Env")}}, {}, 0, 0, 1);
    graph->add_path_nodes({holder});
    auto light_path = holder->get_path();
    light_path.emplace_back("Off");
    graph->add_path_nodes({graph->make_path_node(
        light_path, scenix::create_light_node(nullptr), graph->make_params({{sp::_type_, sp::_hdri_}, {sp::_active_, false}}),
        nullptr, nullptr)});
    auto group = add_group("Group");
    add_child(group, "A", make_mesh(cube(0, 1)));
    make_scene();
    update();
    EXPECT_FALSE(record_of(holder)->object) << "the only light child is inactive";

    // Reuses the same path with a new last element to add an active light next to the inactive
    // one.
    light_path.back() = plexo::ustring("On");
    graph->add_path_nodes({graph->make_path_node(light_path, scenix::create_light_node(nullptr),
                                                 graph->make_params({{sp::_type_, sp::_hdri_}}), nullptr, nullptr)});
    update();
    ASSERT_TRUE(record_of(holder)->object);
    EXPECT_EQ(scene->get_object(0), record_of(holder)->object);
    // The environment sits at id 0 instead of the null default, so the attached count stays at 2.
    ASSERT_EQ(scene->attached().size(), 2u) << "the environment takes no id of its own";
    EXPECT_EQ(scene->get_object(1), record_of(group)->object);
    EXPECT_FALSE(record_of(holder)->emissive);
}

TEST_F(update_test, objects_are_found_by_path_and_path_nodes_by_id)
{
    auto group = add_group("Group");
    auto a = add_child(group, "A", make_mesh(cube(0, 1)));
    auto b = add_child(group, "B", make_mesh(cube(2, 3)));
    make_scene();
    update();
    EXPECT_EQ(internal->find_object(path({"Group"})), record_of(group)->object);
    // Children are gathered into their group's instance, so a child's path has no object of its
    // own.
    EXPECT_FALSE(internal->find_object(path({"Group", "A"})));
    EXPECT_EQ(internal->get_path_node(1, 1), b);
    const auto& ids = internal->get_path_node_ids();
    EXPECT_EQ(ids.ids.at(a), 1u);
    // The expected ids put the child's index in the upper 32 bits and the group's instance id 1 in
    // the lower bits; get_path_node(1, 1) reverses this to reach B.
    EXPECT_EQ(ids.ids.at(b), (1ull << 32) | 1u);
    EXPECT_EQ(ids.nodes.at((1ull << 32) | 1u), b);
    EXPECT_FALSE(internal->get_camera()) << "no camera in the graph";
}

TEST_F(update_test, a_removed_group_leaves_the_scene)
{
    auto first = add_group("First");
    add_child(first, "A", make_mesh(cube(0, 1)));
    auto second = add_group("Second");
    add_child(second, "B", make_mesh(cube(4, 5)));
    make_scene();
    update();
    // The environment plus two groups gives three attached objects; removing one group leaves two.
    ASSERT_EQ(scene->attached().size(), 3u);
    graph->remove_path_nodes({second});
    update();
    ASSERT_EQ(scene->attached().size(), 2u);
    expect_lanes(scene->get_bounds().max, 1.05f, 1.05f, 1.05f, "only the first cube is left");
}

} // namespace
