// Animation channels as parameter values: they are saved and read back with their map,
// equal channels make equal maps (one interned object), and a duplicated channel is a
// camera of its own.

#include "scenix/anim_channel.h"
#include "scenix/camera_scenes.h"
#include "scenix/factory.h"
#include "scenix/interning.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include "plexo/any_map_io.h"

#include <boost/crc.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace scenix;
namespace sp = scenix::params;
using math::vec3f;

// Two scenes, from 0 to 2 and from 3 to 5, with a gap between them. Every channel built on them
// needs one entry per scene.
const std::vector<scene_span_t> two_scenes{{0.f, 2.f}, {3.f, 5.f}};

anim_channel_ptr lookat_channel(float x)
{
    // x enters only the eyes, so lookat_channel(1) and lookat_channel(2) differ only in their eye
    // positions.
    return create_lookat_anim_channel(two_scenes, {vec3f(x, 0, 5), vec3f(x, 1, 5)}, {vec3f(0, 0, 0), vec3f(0, 1, 0)}, {vec3f(0, 1, 0), vec3f(0, 0, 1)});
}

anim_channel_ptr xform_channel()
{
    // One matrix per scene: a scale, rotate and translate for the first, and a plain translation
    // by 4 along z for the second.
    return create_xform_anim_channel(two_scenes, {srt_matrix({1, 1, 1}, {10, 20, 30}, {1, 2, 3}), translation_matrix({0, 0, 4})});
}

// A transform parameter map that names the animation-channel kind and holds the channel under
// _channel_.
any_map camera_transform(const anim_channel_ptr& channel) { return {{sp::_xform_type_, sp::_anim_channel_}, {sp::_channel_, channel}}; }

// Writes into one stringstream and then reads from the same stream, whose read position is still
// at the start.
any_map round_trip(const any_map& map)
{
    std::stringstream stream;
    plexo::write(stream, map);
    any_map back;
    plexo::read(stream, back);
    return back;
}

TEST(anim_channel, maps_holding_channels_survive_writing_and_reading)
{
    // Covers both a look-at channel and a matrix channel.
    for (const auto& channel : {lookat_channel(1.f), xform_channel()}) {
        const any_map back = round_trip(camera_transform(channel));
        const auto read = find_anim_channel(back, sp::_channel_);
        ASSERT_TRUE(read);
        // Reading builds a new channel object rather than giving back the same one. Its spans and
        // its matrices at t = 0 (first scene), 2.5 (the gap) and 4 (second scene) still match the
        // original's.
        EXPECT_NE(read, channel);
        EXPECT_EQ(read->get_scene_spans(), channel->get_scene_spans());
        for (float t : {0.f, 2.5f, 4.f})
            EXPECT_EQ(read->get_matrix(t), channel->get_matrix(t)) << t;
        // Whether a channel answers to i_skp_xform_anim_channel_t must also come through the round
        // trip unchanged.
        EXPECT_EQ(bool(plexo::iptr<i_skp_xform_anim_channel_t>::query(read, iid_skp_xform_anim_channel)),
                  bool(plexo::iptr<i_skp_xform_anim_channel_t>::query(channel, iid_skp_xform_anim_channel)));
        // Interning compares the channel's contents, so the read map and a fresh map of the
        // original give one map_ptr even though the channel objects differ.
        EXPECT_EQ(intern_map(back), intern_map(camera_transform(channel)));
    }
}

// A record whose channel data was changed after writing, with a checksum that matches
// the change (as a hand-edited or hostile project file would have).
std::string rewritten(const any_map& map, const std::string& from, const std::string& to)
{
    std::stringstream stream;
    plexo::write(stream, map);
    std::string bytes = stream.str();
    // Finds the first occurrence of the given bytes, and the test requires that they occur.
    const auto at = bytes.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        bytes.replace(at, from.size(), to);
    // "PXAM", version, reserved (4 bytes together), the 64-bit length, the data, its CRC-32.
    boost::crc_32_type crc;
    // The checksum covers everything after the 16-byte header up to the 4-byte checksum at the
    // end. For a 100-byte stream, that is bytes 16 to 95, which is 100 − 20 = 80 bytes.
    crc.process_bytes(bytes.data() + 16, bytes.size() - 20);
    const std::uint32_t sum = crc.checksum();
    // Stores the new checksum over the last 4 bytes, lowest byte first.
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + std::size_t(i)] = char((sum >> (8 * i)) & 0xFF);
    return bytes;
}

// The float's bytes in native order. Searching for them in the written stream assumes the writer
// stores floats the same way.
std::string float_bytes(float f)
{
    std::string b(4, '\0');
    std::memcpy(b.data(), &f, 4);
    return b;
}

TEST(anim_channel, channel_data_out_of_order_is_refused_when_read)
{
    const any_map map = camera_transform(lookat_channel(1.f));
    // Untouched, the record reads back: the checksum above is the writer's.
    std::stringstream good(rewritten(map, float_bytes(3.f), float_bytes(3.f)));
    any_map back;
    ASSERT_NO_THROW(plexo::read(good, back));

    // The second scene starting before the first one ends.
    std::stringstream damaged(rewritten(map, float_bytes(3.f), float_bytes(0.75f)));
    // The destination map already holds one entry and still holds only that entry after the read
    // fails, so a failed read leaves the destination as it was.
    any_map kept{{sp::_name_, std::string("kept")}};
    EXPECT_THROW(plexo::read(damaged, kept), std::runtime_error);
    EXPECT_EQ(kept.size(), 1u);
}

TEST(anim_channel, equal_channels_intern_to_one_map_and_different_ones_do_not)
{
    // a and b are built from equal channels and intern to one pointer. c differs only in eye x (2
    // against 1) and interns apart.
    const map_ptr a = intern_map(camera_transform(lookat_channel(1.f)));
    const map_ptr b = intern_map(camera_transform(lookat_channel(1.f)));
    const map_ptr c = intern_map(camera_transform(lookat_channel(2.f)));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(intern_map(camera_transform(xform_channel())), a);
}

TEST(anim_channel, channels_refuse_lists_that_do_not_match_their_scenes)
{
    // Two scenes but only one eye, one target and one up vector.
    EXPECT_THROW(create_lookat_anim_channel(two_scenes, {vec3f(0, 0, 1)}, {vec3f(0, 0, 0)}, {vec3f(0, 1, 0)}), std::invalid_argument);
    // Channels with no scenes are refused.
    EXPECT_THROW(create_xform_anim_channel({}, {}), std::invalid_argument);
    // Overlapping spans are refused: the second scene starts at 1, before the first ends at 2.
    EXPECT_THROW(create_xform_anim_channel({{0.f, 2.f}, {1.f, 3.f}}, {matrix_t{}, matrix_t{}}), std::invalid_argument);
}

TEST(anim_channel, a_matrix_entry_reads_as_the_view_of_the_matrix)
{
    // Turned 90 degrees about x: the camera looks along +y with +z up.
    const auto channel = create_xform_anim_channel({{0.f, 1.f}}, {srt_matrix({1, 1, 1}, {90, 0, 0}, {0, 0, 0})});
    // Takes the view of the first scene. The rotation has no translation, so the eye stays at the
    // origin.
    const camera_view_t v = channel->get_view(0);
    EXPECT_EQ(v.eye, vec3f(0, 0, 0));
    EXPECT_NEAR(v.target[1], 1.f, 1e-6f);
    EXPECT_NEAR(v.target[2], 0.f, 1e-6f);
    EXPECT_NEAR(v.up[2], 1.f, 1e-6f);
}

class duplicate_test : public ::testing::Test {
protected:
    // Places a transform holder at the root, using the given placement as its transform
    // parameters, and adds it to the graph.
    path_node_ptr add_camera(const any_map& placement)
    {
        auto holder = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam Transform")}}, placement, 0, 1, 0);
        graph->add_path_nodes({holder});
        return holder;
    }

    const plexo::iptr<i_scenix_t> graph = create_scenix();
    // Camera parameters with two scenes that each last 2.
    const any_map camera{{sp::_scenes_, std::vector<any_map>{{{sp::_scene_dt_, 2.f}}, {{sp::_scene_dt_, 2.f}}}}};
};

TEST_F(duplicate_test, an_edited_duplicate_leaves_the_original)
{
    const auto original = lookat_channel(1.f);
    const auto holder = add_camera(camera_transform(original));
    // Builds a new channel from the camera's scenes and the holder's current placement.
    const auto copy = duplicate_anim_channel(camera, holder);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    // The copy is a separate object, but its contents equal the original's, so both intern to one
    // map.
    EXPECT_EQ(intern_map(camera_transform(copy)), intern_map(camera_transform(original)));

    any_map edited = camera_transform(copy);
    // Sets scene 1 of the copy's map to the eye (9,9,9) and writes the result into edited.
    update_scene(camera, camera_transform(copy), sp::_channel_, 1, vec3f(9, 9, 9), vec3f(0, 0, 0), vec3f(0, 1, 0), edited);
    EXPECT_EQ(find_anim_channel(edited, sp::_channel_)->get_view(1).eye, vec3f(9, 9, 9));
    // The original, the holder's stored parameters and the copy all keep lookat_channel(1)'s
    // second-scene eye, (1,1,5).
    EXPECT_EQ(original->get_view(1).eye, vec3f(1, 1, 5));
    EXPECT_EQ(find_anim_channel(holder->get_transform_params()->get(), sp::_channel_)->get_view(1).eye, vec3f(1, 1, 5));
    EXPECT_EQ(copy->get_view(1).eye, vec3f(1, 1, 5));
}

TEST_F(duplicate_test, a_camera_without_a_channel_gives_its_view_to_every_scene)
{
    // The eye is at (1,2,3), looking at the origin with +z up.
    const camera_view_t view{vec3f(1, 2, 3), vec3f(0, 0, 0), vec3f(0, 0, 1)};
    const struct {
        const char* kind;
        any_map placement;
    } cases[] = {
        {"look-at", {{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, view.eye}, {sp::_target_, view.target}, {sp::_up_, view.up}}},
        {"matrix", {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, lookat_matrix(view.eye, view.target, view.up)}}},
    };
    for (const auto& c : cases) {
        graph->init();
        const auto channel = duplicate_anim_channel(graph->make_params(camera), add_camera(c.placement));
        ASSERT_TRUE(channel) << c.kind;
        // The copy's spans come from the camera's scenes, since the placement has no spans of its
        // own.
        EXPECT_EQ(channel->get_scene_spans(), camera_scene_spans(camera)) << c.kind;
        for (std::size_t k = 0; k < 2; ++k) {
            // Either way the camera is placed as the original is.
            const matrix_t got = channel->get_matrix(channel->get_scene_spans()[k].start);
            const matrix_t want = lookat_matrix(view.eye, view.target, view.up);
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(got.c[col][row], want.c[col][row], 1e-5f) << c.kind << " scene " << k;
        }
    }
    // Without a holder, no channel is made.
    EXPECT_FALSE(duplicate_anim_channel(camera, path_node_ptr{}));
}

TEST_F(duplicate_test, a_camera_inside_a_placed_group_gives_the_copy_its_view_in_the_world)
{
    // The group stands a Y-up hierarchy upright and moves it: (x, y, z) becomes (x, -z, y)
    // and then 5 along x. Inside it the camera looks from (0, 3, 10) at the origin, +y up.
    const camera_view_t inside{vec3f(0, 3, 10), vec3f(0, 0, 0), vec3f(0, 1, 0)};
    // Traced through the group: the eye (0,3,10) becomes (0,-10,3) and then (5,-10,3). The target
    // (0,0,0) becomes (5,0,0). The up direction (0,1,0) is only rotated, which gives (0,0,1).
    const camera_view_t world{vec3f(5, -10, 3), vec3f(5, 0, 0), vec3f(0, 0, 1)};
    // The channel case builds its channel on the same spans as the camera, one view per scene.
    const auto scenes = camera_scene_spans(camera);
    const struct {
        const char* kind;
        any_map placement;
    } cases[] = {
        {"look-at", {{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, inside.eye}, {sp::_target_, inside.target}, {sp::_up_, inside.up}}},
        {"channel", camera_transform(create_lookat_anim_channel(scenes, std::vector<camera_view_t>{inside, inside}))},
    };
    for (const auto& c : cases) {
        graph->init();
        const path_t group = {plexo::ustring("Group")};
        graph->add_path_nodes({create_transform_path_node_at(
            graph, group, {{sp::_name_, std::string("Group")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, translation_matrix({5, 0, 0}) * srt_matrix({1, 1, 1}, {90, 0, 0}, {0, 0, 0})}}, 1,
            0, 0)});
        // Placed below the group path, so the group's matrix applies to the camera.
        const auto holder = create_transform_path_node(graph, group, {{sp::_name_, std::string("Cam Transform")}}, c.placement, 0, 1, 0);
        graph->add_path_nodes({holder});
        // The copy's views are in world space, with the group's matrix folded in.
        const auto channel = duplicate_anim_channel(graph->make_params(camera), holder);
        ASSERT_TRUE(channel) << c.kind;
        for (std::size_t k = 0; k < 2; ++k) {
            const camera_view_t v = channel->get_view(k);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(v.eye[i], world.eye[i], 1e-4f) << c.kind << " scene " << k;
                EXPECT_NEAR(v.target[i], world.target[i], 1e-4f) << c.kind << " scene " << k;
                EXPECT_NEAR(v.up[i], world.up[i], 1e-4f) << c.kind << " scene " << k;
            }
        }
    }
}

} // namespace
