/*
 * Checks that maps holding scenix value types survive plexo's stream writer and reader, and that
 * any_compare orders these values. A map is written with plexo::write into a stringstream, read
 * back with plexo::read, and checked entry by entry against the source and byte for byte against a
 * second write. A last case shows that the reader, not the writer, rejects keyframes whose times
 * do not rise.
 */
#include "scenix/keyframes.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include "plexo/any_compare.h"
#include "plexo/any_map_io.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace scenix;
namespace sp = scenix::params;
using plexo::any_map;

// Reads the entry under `key` as a T. A missing key throws from at(), and a stored type other than
// T throws boost::bad_any_cast, so each failed lookup fails its test loudly.
template <class T>
const T& at(const any_map& m, const char* key)
{
    return boost::any_cast<const T&>(m.at(plexo::ustring(key)));
}

TEST(value_types, maps_of_our_values_round_trip_through_the_framework_streams)
{
    // Each keyframe is a time then a value, with times rising, because the reader refuses any
    // other order.
    keyframes_t<float> fk{{{0.f, 1.f}, {2.f, 3.f}}};
    keyframes_t<math::vec3f> vk{{{0.f, {1.f, 2.f, 3.f}}, {1.f, {4.f, 5.f, 6.f}}}};
    keyframes_t<matrix_t> mk{{{0.5f, srt_matrix({1.f, 2.f, 3.f}, {10.f, 20.f, 30.f}, {4.f, 5.f, 6.f})}}};
    const blob_t blob{0xFF, 0xD8, 0x00, 0x7F};
    // The double 1e-300 lies far below float range, so the vec3d entry shows that doubles are not
    // narrowed on the way through.
    const any_map source{
        {"vec2i", math::vec2i{1920, 1080}},
        {"vec2f", math::vec2f{0.5f, -0.5f}},
        {"vec3f", math::vec3f{0.7f, 0.6f, 0.5f}},
        {"vec4f", math::vec4f{1.f, 2.f, 3.f, 4.f}},
        {"vec3d", math::vec3d{1e-300, 2.0, -3.0}},
        {"matrix", lookat_matrix({1.f, 2.f, 3.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f})},
        {"keys float", fk},
        {"keys vec3f", vk},
        {"keys matrix", mk},
        {"blob", blob},
        {"nested", any_map{{sp::_front_, any_map{{sp::_basecolor_, math::vec3f{0.1f, 0.2f, 0.3f}}}}}},
    };
    std::stringstream stream;
    plexo::write(stream, source);
    any_map back;
    plexo::read(stream, back);

    EXPECT_EQ(at<math::vec2i>(back, "vec2i"), (math::vec2i{1920, 1080}));
    EXPECT_EQ(at<math::vec2f>(back, "vec2f"), (math::vec2f{0.5f, -0.5f}));
    EXPECT_EQ(at<math::vec3f>(back, "vec3f"), (math::vec3f{0.7f, 0.6f, 0.5f}));
    EXPECT_EQ(at<math::vec4f>(back, "vec4f"), (math::vec4f{1.f, 2.f, 3.f, 4.f}));
    EXPECT_EQ(at<math::vec3d>(back, "vec3d"), (math::vec3d{1e-300, 2.0, -3.0}));
    EXPECT_EQ(at<matrix_t>(back, "matrix"), lookat_matrix({1.f, 2.f, 3.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}));
    EXPECT_EQ(at<keyframes_t<float>>(back, "keys float"), fk);
    EXPECT_EQ(at<keyframes_t<math::vec3f>>(back, "keys vec3f"), vk);
    EXPECT_EQ(at<keyframes_t<matrix_t>>(back, "keys matrix"), mk);
    EXPECT_EQ(at<blob_t>(back, "blob"), blob);
    // The nested entry is an any_map stored inside a boost::any, so it takes two casts: one for
    // the outer entry and one for the map under _front_.
    const auto& front = boost::any_cast<const any_map&>(at<any_map>(back, "nested").at(sp::_front_));
    EXPECT_EQ(boost::any_cast<math::vec3f>(front.at(sp::_basecolor_)), (math::vec3f{0.1f, 0.2f, 0.3f}));

    // Writing what was read gives the same bytes.
    std::stringstream again;
    plexo::write(again, back);
    EXPECT_EQ(again.str(), stream.str());
}

TEST(value_types, values_order_component_by_component)
{
    using plexo::any_compare;
    // a and b differ only in their last component (3 < 4), and a2 equals a, so only that component
    // can decide the order.
    const boost::any a = math::vec3f{1.f, 2.f, 3.f}, b = math::vec3f{1.f, 2.f, 4.f}, a2 = math::vec3f{1.f, 2.f, 3.f};
    EXPECT_TRUE(any_compare(a, b));
    EXPECT_FALSE(any_compare(b, a));
    // Equal values must compare false in both directions, which is how a strict weak ordering
    // shows equivalence.
    EXPECT_FALSE(any_compare(a, a2));
    EXPECT_FALSE(any_compare(a2, a));
    // Maps that differ in one vector order like that vector, so equal media share a cache entry.
    const any_map m1{{sp::_sigma_a_, a}}, m2{{sp::_sigma_a_, b}}, m3{{sp::_sigma_a_, a2}};
    // The maps share one key, so their order is the order of the vectors stored under it.
    EXPECT_TRUE(plexo::any_map_less(m1, m2));
    EXPECT_FALSE(plexo::any_map_less(m1, m3));
    EXPECT_FALSE(plexo::any_map_less(m3, m1));
}

TEST(value_types, keyframes_out_of_time_order_are_refused)
{
    // Written as they stand; read back they would break the interpolation's search.
    const any_map bad{{"keys", keyframes_t<float>{{{2.f, 1.f}, {1.f, 0.f}}}}};
    std::stringstream stream;
    plexo::write(stream, bad);
    any_map back;
    // The keys are stored at times 2 then 1. The write succeeds, and the read must then throw
    // std::runtime_error.
    EXPECT_THROW(plexo::read(stream, back), std::runtime_error);
}

} // namespace
