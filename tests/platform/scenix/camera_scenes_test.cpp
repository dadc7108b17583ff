// Camera scenes on the timeline and the edits of the scene list: every per-scene value
// (a lens value or the transform's view) must stay with its scene, and readers
// (scenix::get, the transform's matrix) must see it at that scene's times.

#include "scenix/anim_channel.h"
#include "scenix/camera_scenes.h"
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/scenix.h"
#include "scenix/transform_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace scenix;
namespace sp = scenix::params;
using math::vec3f;

any_map scene(const char* name, float dt, float transition)
{
    return {{sp::_name_, std::string(name)}, {sp::_scene_dt_, dt}, {sp::_transition_dt_, transition}};
}

std::string name_of(const any_map& camera, int k)
{
    const auto& scenes = boost::any_cast<const std::vector<any_map>&>(camera.at(sp::_scenes_));
    return boost::any_cast<std::string>(scenes.at(std::size_t(k)).at(sp::_name_));
}

vec3f eye_of(int k) { return {float(k), 10.f * float(k), 1.f}; }

// Three scenes, durations (2, 3, 1), transitions (1, 0.5, 1), `_fov_` 30, 60, 90 and a
// look-at channel whose scene k has its eye at eye_of(k), all set through the edits.
struct camera_fixture {
    // Three scenes on the timeline: A runs 0 to 2 and moves for 1; B runs 3 to 6 and moves for
    // 0.5; C runs 6.5 to 7.5. The current scene starts at 0.
    any_map camera{{sp::_scenes_, std::vector<any_map>{scene("A", 2, 1), scene("B", 3, 0.5f), scene("C", 1, 1)}},
                   {sp::_current_scene_, 0}};
    any_map transform{{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, vec3f(0, 0, 5)}, {sp::_target_, vec3f(0, 0, 0)}, {sp::_up_, vec3f(0, 1, 0)}};

    // Each pass writes the result into a copy (c, t) and then assigns it back. update_scene reads
    // its source maps while it writes `out`, so scene k+1 is always built on top of scenes 0..k.
    camera_fixture()
    {
        for (int k = 0; k < 3; ++k) {
            any_map c = camera;
            update_scene(camera, camera, sp::_fov_, k, 30.f * float(k + 1), c);
            camera = c;
            any_map t = transform;
            update_scene(camera, transform, sp::_channel_, k, eye_of(k), vec3f(0, 0, -100), vec3f(0, 1, 0), t);
            // Switches the transform from its look-at fields to the channel type, so
            // transform_matrix reads the per-scene views that update_scene stored under
            // `_channel_`.
            t[sp::_xform_type_] = sp::_anim_channel_;
            transform = t;
        }
    }

    // The -1 fallback would show up in an expectation if `_fov_` could not be read at that time.
    float fov(float time) const { return get(camera, sp::_fov_, time, -1.f); }
    vec3f eye(float time) const
    {
        // Reads the translation column c[3] of the transform's matrix at that time; the tests
        // compare it with each scene's eye.
        const matrix_t m = transform_matrix(transform, time);
        return {m.c[3][0], m.c[3][1], m.c[3][2]};
    }

    // A structural edit applied as the camera page applies it: the scene list first,
    // then every per-scene parameter against the edited camera map.
    void apply(const std::function<void(const any_map&, any_map&)>& scenes,
               const std::function<void(const any_map&, const any_map&, const plexo::ustring&, any_map&)>& values)
    {
        // The scene-list edit goes into a copy `a`, so the unedited `camera` stays available as
        // the old layout.
        any_map a = camera;
        scenes(camera, a);
        // The value edits get merge(camera, a) as their scene map and the unedited camera and
        // transform as their sources. Both members are overwritten only at the end, so neither
        // value edit ever reads a half-edited map.
        const any_map merged = merge(camera, a);
        values(merged, camera, sp::_fov_, a);
        any_map b = transform;
        values(merged, transform, sp::_channel_, b);
        camera = a;
        transform = b;
    }
};

TEST(camera_scenes, scenes_follow_one_another_on_the_timeline)
{
    const camera_fixture f;
    // Starts and ends follow from the durations and transitions. A: 0 + 2 = 2, then a 1 transition
    // puts B at 3. B: 3 + 3 = 6, then 0.5 puts C at 6.5, and C ends at 6.5 + 1 = 7.5.
    const float starts[] = {0.f, 3.f, 6.5f}, ends[] = {2.f, 6.f, 7.5f};
    ASSERT_EQ(camera_scene_count(f.camera), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(camera_scene_time(f.camera, k), starts[k]) << k;
        EXPECT_FLOAT_EQ(camera_scene_end_time(f.camera, k), ends[k]) << k;
    }

    const struct {
        float time;
        int scene;
        bool moving;
    } cases[] = {{-1.f, 0, false}, {2.f, 0, false}, {2.5f, 0, true}, {3.f, 1, false}, {6.25f, 1, true}, {7.5f, 2, false}, {100.f, 2, false}};
    for (const auto& c : cases) {
        // Starts `moving` at the wrong answer, so the check below passes only if camera_find_scene
        // writes it.
        bool moving = !c.moving;
        EXPECT_EQ(camera_find_scene(f.camera, c.time, moving), c.scene) << c.time;
        EXPECT_EQ(moving, c.moving) << c.time;
        // The overload without the flag must choose the same scene.
        EXPECT_EQ(camera_find_scene(f.camera, c.time), c.scene) << c.time;
    }
}

TEST(camera_scenes, a_scene_holds_its_values_and_a_transition_moves_linearly)
{
    const camera_fixture f;
    EXPECT_FLOAT_EQ(f.fov(1.f), 30.f);
    // 2.5 is half way through A's transition from 2 to 3, so the value is 30 + 0.5 × (60 − 30) =
    // 45.
    EXPECT_FLOAT_EQ(f.fov(2.5f), 45.f);
    EXPECT_FLOAT_EQ(f.fov(4.f), 60.f);
    EXPECT_FLOAT_EQ(f.fov(7.f), 90.f);
    EXPECT_EQ(f.eye(2.f), eye_of(0));
    // The eye is interpolated linearly too: half way between eye_of(0) and eye_of(1).
    EXPECT_EQ(f.eye(2.5f), (eye_of(0) + eye_of(1)) * 0.5f);
    EXPECT_EQ(f.eye(6.5f), eye_of(2));
    // Times outside the timeline hold the first or last scene's view.
    EXPECT_EQ(f.eye(-3.f), eye_of(0));
    EXPECT_EQ(f.eye(50.f), eye_of(2));
}

TEST(camera_scenes, a_scene_reached_without_a_transition_begins_at_its_start)
{
    camera_fixture f;
    any_map a = f.camera;
    // Gives A a duration of 2 and no transition, so B starts exactly at 2.
    update_skp_dts(f.camera, 0, 2.f, 0.f, a);
    // The scene list is replaced by the prepared `a`. Each per-scene value is then re-timed for
    // the new durations of scene 0.
    f.apply([&](const any_map&, any_map& out) { out = a; },
            [](const any_map& m, const any_map& source, const plexo::ustring& name, any_map& out) { update_skp_dts(m, source, name, 0, out); });
    ASSERT_FLOAT_EQ(camera_scene_time(f.camera, 1), 2.f);
    bool moving = true;
    EXPECT_EQ(camera_find_scene(f.camera, 2.f, moving), 1);
    EXPECT_FALSE(moving);
    EXPECT_FLOAT_EQ(f.fov(2.f), 60.f);
    EXPECT_EQ(f.eye(2.f), eye_of(1));
    // Without a transition there is no blend: just before 2 the value is still A's 30.
    EXPECT_FLOAT_EQ(f.fov(1.999f), 30.f);
}

TEST(camera_scenes, a_camera_without_a_scene_list_has_one_scene)
{
    const any_map camera{{sp::_fov_, 40.f}};
    // A camera without `_scenes_` acts as one scene, current 0, running from 0 to 1.
    EXPECT_EQ(camera_scene_count(camera), 1);
    EXPECT_EQ(camera_current_scene(camera), 0);
    EXPECT_FLOAT_EQ(camera_scene_time(camera, 0), 0.f);
    EXPECT_FLOAT_EQ(camera_scene_end_time(camera, 0), 1.f);

    any_map two = camera;
    add_scene(camera, 0, two);
    // The first call adds the scene to the list. The second copies `_fov_` into it, using the
    // merged map and the original camera as its source.
    add_scene(merge(camera, two), 0, camera, sp::_fov_, two);
    EXPECT_EQ(camera_scene_count(two), 2);
    // The added scene starts at 2, so the implicit scene's end at 1 is followed by a transition of
    // 1.
    EXPECT_FLOAT_EQ(camera_scene_time(two, 1), 2.f);
    EXPECT_FLOAT_EQ(get(two, sp::_fov_, 0.f, -1.f), 40.f);
    EXPECT_FLOAT_EQ(get(two, sp::_fov_, 2.f, -1.f), 40.f);
    // The copy must get a name of its own.
    EXPECT_NE(name_of(two, 0), name_of(two, 1));
}

TEST(camera_scenes, swapping_scenes_takes_their_values_along)
{
    camera_fixture f;
    // Swapping A and B moves both their timings and their values.
    f.apply([](const any_map& c, any_map& out) { swap_scenes(c, 0, 1, out); },
            [](const any_map& m, const any_map& source, const plexo::ustring& name, any_map& out) { swap_scenes(m, 0, 1, source, name, out); });
    EXPECT_EQ(name_of(f.camera, 0), "B");
    EXPECT_FLOAT_EQ(camera_scene_end_time(f.camera, 0), 3.f);
    // B now runs 0 to 3 and keeps its 0.5 transition, so A starts at 3.5.
    EXPECT_FLOAT_EQ(camera_scene_time(f.camera, 1), 3.5f);
    EXPECT_FLOAT_EQ(f.fov(0.f), 60.f);
    EXPECT_EQ(f.eye(0.f), eye_of(1));
    EXPECT_FLOAT_EQ(f.fov(3.5f), 30.f);
    EXPECT_EQ(f.eye(3.5f), eye_of(0));
}

TEST(camera_scenes, removing_a_scene_keeps_the_later_scenes_values)
{
    camera_fixture f;
    // Removing B means A's transition leads straight into C.
    f.apply([](const any_map& c, any_map& out) { remove_scene(c, 1, out); },
            [](const any_map& m, const any_map& source, const plexo::ustring& name, any_map& out) { remove_scene(m, 1, source, name, out); });
    ASSERT_EQ(camera_scene_count(f.camera), 2);
    EXPECT_EQ(name_of(f.camera, 1), "C");
    const float start = camera_scene_time(f.camera, 1);
    // A ends at 2 and its transition of 1 puts C at 3. C must bring its fov of 90 and its eye
    // along.
    EXPECT_FLOAT_EQ(start, 3.f);
    EXPECT_FLOAT_EQ(f.fov(start), 90.f);
    EXPECT_EQ(f.eye(start), eye_of(2));
    EXPECT_FLOAT_EQ(f.fov(0.f), 30.f);
    EXPECT_EQ(f.eye(0.f), eye_of(0));
}

TEST(camera_scenes, adding_a_scene_copies_the_current_one_and_moves_the_later_ones)
{
    camera_fixture f;
    // Adding after scene 0 inserts a copy of A at index 1, starting at 2 + 1 = 3.
    f.apply([](const any_map& c, any_map& out) { add_scene(c, 0, out); },
            [](const any_map& m, const any_map& source, const plexo::ustring& name, any_map& out) { add_scene(m, 0, source, name, out); });
    ASSERT_EQ(camera_scene_count(f.camera), 4);
    EXPECT_FLOAT_EQ(camera_scene_time(f.camera, 1), 3.f);
    EXPECT_FLOAT_EQ(f.fov(3.f), 30.f);
    EXPECT_EQ(f.eye(3.f), eye_of(0));
    // The old scene 1 now starts after the copy (duration 2, transition 1).
    const float moved = camera_scene_time(f.camera, 2);
    EXPECT_FLOAT_EQ(moved, 6.f);
    EXPECT_FLOAT_EQ(f.fov(moved), 60.f);
    EXPECT_EQ(f.eye(moved), eye_of(1));
    EXPECT_EQ(name_of(f.camera, 2), "B");
    // The copy's name must differ from every other scene's name.
    for (int k : {0, 2, 3})
        EXPECT_NE(name_of(f.camera, 1), name_of(f.camera, k));
}

TEST(camera_scenes, a_longer_duration_moves_the_later_scenes_with_their_values)
{
    camera_fixture f;
    any_map a = f.camera;
    // A lasts 4 and moves for 1, so B starts at 5.
    update_skp_dts(f.camera, 0, 4.f, 1.f, a);
    f.apply([&](const any_map&, any_map& out) { out = a; },
            [](const any_map& m, const any_map& source, const plexo::ustring& name, any_map& out) { update_skp_dts(m, source, name, 0, out); });
    EXPECT_FLOAT_EQ(camera_scene_time(f.camera, 1), 5.f);
    EXPECT_FLOAT_EQ(f.fov(5.f), 60.f);
    EXPECT_EQ(f.eye(5.f), eye_of(1));
    // 3.9 is still inside A's hold. 4.5 is half way through the transition, giving 45.
    EXPECT_FLOAT_EQ(f.fov(3.9f), 30.f);
    EXPECT_EQ(f.eye(3.9f), eye_of(0));
    EXPECT_FLOAT_EQ(f.fov(4.5f), 45.f);
    // C is pushed back as well: 5 + 3 + 0.5 = 8.5.
    EXPECT_FLOAT_EQ(camera_scene_time(f.camera, 2), 8.5f);
    EXPECT_FLOAT_EQ(f.fov(8.5f), 90.f);
}

TEST(camera_scenes, update_scene_changes_only_its_scene)
{
    camera_fixture f;
    any_map a = f.camera;
    // Both camera edits write into the same `a`, so the second one keeps the first.
    update_scene(f.camera, f.camera, sp::_fov_, 1, 50.f, a);
    update_scene(f.camera, f.camera, sp::_center_, 2, math::vec2f(0.5f, -0.5f), a);
    any_map b = f.transform;
    // Only scene 2's view changes. Scene 1's eye at time 3 must stay eye_of(1).
    update_scene(f.camera, f.transform, sp::_channel_, 2, vec3f(7, 7, 7), vec3f(0, 0, 0), vec3f(0, 1, 0), b);
    f.camera = a;
    f.transform = b;
    EXPECT_FLOAT_EQ(f.fov(0.f), 30.f);
    EXPECT_FLOAT_EQ(f.fov(3.f), 50.f);
    EXPECT_FLOAT_EQ(f.fov(6.5f), 90.f);
    // A parameter the camera lacked: the other scenes keep what readers assumed.
    EXPECT_EQ(get(f.camera, sp::_center_, 3.f, math::vec2f(9, 9)), math::vec2f(0, 0));
    EXPECT_EQ(get(f.camera, sp::_center_, 6.5f, math::vec2f(9, 9)), math::vec2f(0.5f, -0.5f));
    EXPECT_EQ(f.eye(3.f), eye_of(1));
    EXPECT_EQ(f.eye(6.5f), vec3f(7, 7, 7));
}

TEST(camera_scenes, a_view_written_without_a_channel_keeps_the_other_scenes_view)
{
    const camera_fixture f;
    // A transform that has plain look-at fields and no `_channel_` entry yet.
    const any_map placed{{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, vec3f(1, 2, 3)}, {sp::_target_, vec3f(0, 0, 0)}, {sp::_up_, vec3f(0, 0, 1)}};
    any_map out = placed;
    // The new channel gets one view per camera scene (3). The given view goes into scene 1, and
    // the look-at placement fills the others.
    update_scene(f.camera, placed, sp::_channel_, 1, vec3f(5, 5, 5), vec3f(0, 0, 0), vec3f(0, 0, 1), out);
    const auto channel = find_anim_channel(out, sp::_channel_);
    ASSERT_TRUE(channel);
    ASSERT_EQ(channel->get_scene_count(), 3u);
    for (std::size_t k : {0u, 2u})
        EXPECT_EQ(channel->get_view(k), (camera_view_t{vec3f(1, 2, 3), vec3f(0, 0, 0), vec3f(0, 0, 1)})) << k;
    EXPECT_EQ(channel->get_view(1).eye, vec3f(5, 5, 5));
}

TEST(camera_scenes, an_index_outside_the_scenes_throws)
{
    const camera_fixture f;
    const auto& c = f.camera;
    any_map out;
    // Each index lies outside the valid range 0..2. A negative index and 3 are both rejected, for
    // plain scenes and for the transform channel alike.
    const std::function<void()> calls[] = {
        [&] { camera_scene_time(c, 3); },
        [&] { camera_scene_end_time(c, -1); },
        [&] { add_scene(c, 3, out); },
        [&] { remove_scene(c, -1, out); },
        [&] { swap_scenes(c, 0, 3, out); },
        [&] { update_skp_dts(c, 3, 1.f, 1.f, out); },
        [&] { update_scene(c, c, sp::_fov_, 3, 1.f, out); },
        [&] { update_scene(c, f.transform, sp::_channel_, -1, vec3f(1, 0, 0), vec3f(0, 0, 0), vec3f(0, 1, 0), out); },
        [&] { update_skp_dts(c, c, sp::_fov_, 5, out); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i)
        EXPECT_THROW(calls[i](), std::out_of_range) << "call " << i;
    // None of the nine calls wrote anything into `out` before throwing.
    EXPECT_TRUE(out.empty());

    const any_map one{{sp::_scenes_, std::vector<any_map>{scene("Only", 1, 1)}}};
    // The only scene cannot be removed, and a negative duration is rejected, not clamped.
    EXPECT_THROW(remove_scene(one, 0, out), std::invalid_argument);
    EXPECT_THROW(update_skp_dts(c, 0, -1.f, 1.f, out), std::invalid_argument);
}

TEST(camera_scenes, path_nodes_answer_for_their_camera_and_nothing_else)
{
    const auto graph = create_scenix();
    const camera_fixture f;
    auto holder = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam Transform")}}, f.transform, 0, 1, 0);
    graph->add_path_nodes({holder});
    any_map params = f.camera;
    params[sp::_current_scene_] = 2;
    // The camera path node sits under the transform node and starts on scene 2.
    auto camera = create_camera_path_node(graph, holder->get_path(), params, {});
    graph->add_path_nodes({camera});

    EXPECT_EQ(camera_scene_count(camera), 3);
    EXPECT_EQ(camera_current_scene(camera), 2);
    // The current time is the start of the current scene: scene 2 starts at 6.5. The overload that
    // takes the params map gives the same result.
    EXPECT_FLOAT_EQ(camera_current_time(camera), 6.5f);
    EXPECT_FLOAT_EQ(camera_current_time(camera->get_params()), 6.5f);
    // A non-camera node reports no scenes and current scene -1, as does a null pointer. Asking a
    // non-camera node for a scene time throws.
    EXPECT_EQ(camera_scene_count(holder), 0);
    EXPECT_EQ(camera_current_scene(holder), -1);
    EXPECT_EQ(camera_current_scene(path_node_ptr{}), -1);
    EXPECT_THROW(camera_scene_time(holder, 0), std::out_of_range);
}

TEST(camera_scenes, a_channel_of_two_scenes_animates_its_path_node)
{
    const auto graph = create_scenix();
    const auto compute = plexo::iptr<i_scenix_compute_t>::query(graph, iid_scenix_compute);
    const camera_fixture f;
    auto holder = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam Transform")}}, f.transform, 0, 1, 0);
    graph->add_path_nodes({holder});
    // The channel's views differ between scenes, so the node is animated.
    EXPECT_TRUE(holder->is_animated());
    // At 2.5 the world matrix is the look-at from the half-way eye toward the channel's target.
    compute->set_time(2.5f);
    EXPECT_EQ(holder->get_world_matrix(), lookat_matrix((eye_of(0) + eye_of(1)) * 0.5f, vec3f(0, 0, -100), vec3f(0, 1, 0)));

    const any_map one_scene{{sp::_xform_type_, sp::_anim_channel_},
                            {sp::_channel_, create_lookat_anim_channel({{0.f, 1.f}}, {eye_of(1)}, {vec3f(0, 0, 0)}, {vec3f(0, 1, 0)})}};
    holder->set_transform_params(graph->make_params(one_scene));
    // Only one view is left, so the node is no longer animated and its matrix is that view.
    EXPECT_FALSE(holder->is_animated());
    EXPECT_EQ(holder->get_world_matrix(), lookat_matrix(eye_of(1), vec3f(0, 0, 0), vec3f(0, 1, 0)));
}

} // namespace
