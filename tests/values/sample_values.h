/*
 * samples() builds a new list on every call, one sample_t per registered value type. Most entries
 * go through the `same` lambda, so the value written is also the value expected back. The
 * wide-text entries are written out in full, with the narrow type in `back` and a printed form
 * that names the narrow type. The two bitmap values are built before the list: one by
 * sample_bitmap() and one inline. The round-trip tests match each `name` against the registry and
 * compare what they read back with `back`.
 */
#pragma once

// One sample of each of the 43 registered value types: the value written, the value that
// reads back (the narrow counterpart for the wide types) and the line the independent
// Python reader prints for it.

#include "values/property_value_archive.h"

#include <string>
#include <vector>

namespace values_test {

struct sample_t {
    std::string name; // registered name of the value's type
    // The value handed to the archive, holding exactly the registered C++ type named by `name`.
    boost::any value;
    boost::any back;  // what reading the archive gives
    // Expected output in the form "<type>:<text>"; the prefix names the type of `back`, so the
    // wstring sample expects "string:".
    std::string printed;
};

// A 3 by 1 bitmap whose nine-byte `bits` buffer and both enum fields are printed in order in its
// sample's `printed` text.
inline qv::image::bmp_image sample_bitmap()
{
    qv::image::bmp_image b;
    b.width = 3;
    b.height = 1;
    b.enum_a = qv::image::bmp_image::format_t(5);
    // The enum is built from a negative integer, so the sample's printed form expects -1 here.
    b.enum_b = qv::image::bmp_image::format_t(-1);
    b.bits = {0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x00};
    return b;
}

inline std::vector<sample_t> samples()
{
    namespace vt = qv::value_type;
    using qv::parameter_map_t;
    // one_pixel leaves enum_a and enum_b at their defaults, which its sample's printed form
    // expects as 0 and 0.
    qv::image::bmp_image one_pixel;
    one_pixel.width = 1;
    one_pixel.height = 1;
    one_pixel.bits = {0xFF};
    // A single key of eight numbers; the printed form lists them in this order, followed by
    // weighted, pre_infinity and post_infinity.
    vt::interpolation_curve_builder_d curve;
    curve.keys.push_back({0.0, 1.0, 1, 2, 0.5, 0.25, 0.125, 1.0});
    curve.weighted = true;
    curve.pre_infinity = 1;
    curve.post_infinity = 2;

    // Copies `v` into both `value` and `back`, for types that read back exactly as written.
    const auto same = [](std::string name, boost::any v, std::string printed) {
        return sample_t{name, v, v, printed};
    };
    // Set and map samples are inserted out of order on purpose: int_set{3, -1} is expected to
    // print as {-1, 3}, and int_int_map prints key 1 first. any_vector's wide element comes back
    // as std::string, but string_any_pair_vector uses `same`, so its wide keys stay wide and print
    // with an L prefix.
    return {
        same("bool", true, "bool:true"),
        same("float", 1.5f, "float:1.5"),
        same("double", -2.25, "double:-2.25"),
        same("int", std::int32_t(-7), "int:-7"),
        same("uint", std::uint32_t(4000000000u), "uint:4000000000"),
        same("size_t", std::size_t(1) << 40, "size_t:1099511627776"),
        same("string", std::string("h\xC3\xA9llo"), "string:\"h\\u00e9llo\""),
        {"wstring", std::wstring(L"wide \u00e9"), std::string("wide \xC3\xA9"), "string:\"wide \\u00e9\""},
        same("float_vector", vt::float_vector{0.5f, -1.0f}, "float_vector:[0.5, -1.0]"),
        same("float_vector_vector", vt::float_vector_vector{{1.0f}, {}, {2.0f, 3.0f}},
             "float_vector_vector:[[1.0], [], [2.0, 3.0]]"),
        same("int_vector", vt::int_vector{-1, 2}, "int_vector:[-1, 2]"),
        same("uint_vector", vt::uint_vector{3u, 4000000000u}, "uint_vector:[3, 4000000000]"),
        same("long_vector", vt::long_vector{-2147483648L, 2147483647L}, "long_vector:[-2147483648, 2147483647]"),
        same("ulong_vector", vt::ulong_vector{0ul, 4294967295ul}, "ulong_vector:[0, 4294967295]"),
        same("int_set", vt::int_set{3, -1}, "int_set:{-1, 3}"),
        same("vec2i", vt::vec2i{1, -2}, "vec2i:vec2(1, -2)"),
        same("vec2f", vt::vec2f{0.5f, 1.0f}, "vec2f:vec2(0.5, 1.0)"),
        same("vec3f", vt::vec3f{1, 2, 3}, "vec3f:vec3(1.0, 2.0, 3.0)"),
        same("vec4f", vt::vec4f{1, 2, 3, 4}, "vec4f:vec4(1.0, 2.0, 3.0, 4.0)"),
        same("vec2d", vt::vec2d{0.25, -0.5}, "vec2d:vec2(0.25, -0.5)"),
        same("vec2d_vector", vt::vec2d_vector{{1, 2}, {3, 4}}, "vec2d_vector:[vec2(1.0, 2.0), vec2(3.0, 4.0)]"),
        same("vec3d", vt::vec3d{1, 2, 3}, "vec3d:vec3(1.0, 2.0, 3.0)"),
        same("vec4d", vt::vec4d{1, 2, 3, 4.5}, "vec4d:vec4(1.0, 2.0, 3.0, 4.5)"),
        same("vec4f_float_pair", vt::vec4f_float_pair{{1, 2, 3, 4}, 0.5f},
             "vec4f_float_pair:(vec4(1.0, 2.0, 3.0, 4.0), 0.5)"),
        same("parameter_map_vector", vt::parameter_map_vector{{{"a", std::int32_t(1)}}, {}},
             "parameter_map_vector:[{\"a\": int:1}, {}]"),
        same("parameter_map", parameter_map_t{{"x", 2.5}, {"y", std::string("z")}},
             "parameter_map:{\"x\": double:2.5, \"y\": string:\"z\"}"),
        same("string_string_pair_vector", vt::string_string_pair_vector{{"k", "v"}},
             "string_string_pair_vector:[(\"k\", \"v\")]"),
        {"wstring_string_pair_vector", vt::wstring_string_pair_vector{{L"k\u00e9", "v"}},
         vt::string_string_pair_vector{{"k\xC3\xA9", "v"}}, "string_string_pair_vector:[(\"k\\u00e9\", \"v\")]"},
        {"wstring_wstring_pair_vector", vt::wstring_wstring_pair_vector{{L"a", L"\u00fc"}},
         vt::string_string_pair_vector{{"a", "\xC3\xBC"}}, "string_string_pair_vector:[(\"a\", \"\\u00fc\")]"},
        {"wstring_vector", vt::wstring_vector{L"x", L"\u00ff"}, vt::string_vector{"x", "\xC3\xBF"},
         "string_vector:[\"x\", \"\\u00ff\"]"},
        same("string_vector", vt::string_vector{"p", ""}, "string_vector:[\"p\", \"\"]"),
        same("string_set", vt::string_set{"b", "a"}, "string_set:{\"a\", \"b\"}"),
        same("double_vector", vt::double_vector{1e300, -0.0}, "double_vector:[1e+300, -0.0]"),
        same("vec3d_vector", vt::vec3d_vector{{1, 2, 3}}, "vec3d_vector:[vec3(1.0, 2.0, 3.0)]"),
        same("double_vector_vector", vt::double_vector_vector{{0.5}, {}}, "double_vector_vector:[[0.5], []]"),
        same("string_float_pair", vt::string_float_pair{"s", 2.0f}, "string_float_pair:(\"s\", 2.0)"),
        {"wstring_float_pair", vt::wstring_float_pair{L"w", 3.0f}, vt::string_float_pair{"w", 3.0f},
         "string_float_pair:(\"w\", 3.0)"},
        same("string_any_pair_vector",
             vt::string_any_pair_vector{{L"a\U0001F600", std::int32_t(1)}, {L"n", boost::any()}},
             "string_any_pair_vector:[(L\"a\\ud83d\\ude00\", int:1), (L\"n\", empty)]"),
        {"any_vector", vt::any_vector{1.5f, std::wstring(L"q"), boost::any()},
         vt::any_vector{1.5f, std::string("q"), boost::any()}, "any_vector:[float:1.5, string:\"q\", empty]"},
        same("interpolation_curve_builder_d", curve,
             "interpolation_curve_builder_d:curve([key(0.0, 1.0, 1, 2, 0.5, 0.25, 0.125, 1.0)], true, 1, 2)"),
        same("int_int_map", vt::int_int_map{{2, 20}, {1, 10}}, "int_int_map:{1: 10, 2: 20}"),
        same("bmp_image", sample_bitmap(), "bmp_image:bmp(3, 1, 5, -1, 616161616161616100)"),
        same("vec4f_bmp_image_pair", vt::vec4f_bmp_image_pair{{1, 2, 3, 4}, one_pixel},
             "vec4f_bmp_image_pair:(vec4(1.0, 2.0, 3.0, 4.0), bmp(1, 1, 0, 0, ff))"),
    };
}

} // namespace values_test
