// Import override lists of asset package descriptions.

#include "app/core/assets/override_list.h"

#include "plexo/any_compare.h"
#include "scenix/params.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <string>

namespace {

namespace p = scenix::params;
using scenix::math::vec3f;

// Collects every output of read_override_list for one read.
struct read_t {
    std::vector<plexo::any_map> maps;
    app::optional_vec3f env, eye, target, up;
};

pugi::xml_document parse(const std::string& xml)
{
    pugi::xml_document doc;
    // A parse failure is flagged, but the document is still returned.
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    return doc;
}

// Reads into fresh outputs, so every vector starts empty.
read_t read(const std::string& xml)
{
    const auto doc = parse(xml);
    read_t r;
    app::read_override_list(doc, r.maps, r.env, r.eye, r.target, r.up);
    return r;
}

// Wraps a single override element in its own list.
std::string one(const std::string& attributes)
{
    return "<override_list><override " + attributes + "/></override_list>";
}

bool same(const plexo::any_map& a, const plexo::any_map& b)
{
    // Maps count as the same when neither orders before the other under any_map_less.
    return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a);
}

TEST(read_override_vector, reads_one_or_three_numbers_and_nothing_else)
{
    // One number fills all three components; three are kept as given. Spaces, tabs and an exponent
    // are accepted. Reading stops at a comma, so "1,2,3" gives (1, 1, 1). Two numbers, four
    // numbers, an empty value or a non-number leave the vector unset. An eye override never adds a
    // map.
    const struct {
        const char* value;
        app::optional_vec3f expected;
    } cases[] = {
        {"2", vec3f(2, 2, 2)},
        {"1 2 3", vec3f(1, 2, 3)},
        {" -1.5\t0 4e1 ", vec3f(-1.5f, 0, 40)},
        {"1,2,3", vec3f(1, 1, 1)}, // the comma ends the numbers
        {"1 2", std::nullopt},
        {"1 2 3 4", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = read(one(std::string("type=\"eye\" value=\"") + c.value + "\""));
        EXPECT_EQ(r.eye, c.expected) << '"' << c.value << '"';
        EXPECT_TRUE(r.maps.empty());
    }
}

TEST(read_override_vector, a_value_that_does_not_parse_keeps_the_callers_vector)
{
    // The up value has two numbers and the target has no value, so both fail. The values the
    // caller set beforehand stay as they were.
    const auto doc = parse(one("type=\"up\" value=\"1 2\"") + one("type=\"target\""));
    std::vector<plexo::any_map> maps;
    app::optional_vec3f env, eye, target = vec3f(7, 7, 7), up = vec3f(0, 0, 1);
    app::read_override_list(doc, maps, env, eye, target, up);
    EXPECT_EQ(up, vec3f(0, 0, 1));
    EXPECT_EQ(target, vec3f(7, 7, 7));
}

TEST(read_override_list, builds_the_override_maps_in_document_order)
{
    // Traced: a rotation that does not parse is dropped. A scale of "1 2" drops only the _scale_
    // key and keeps the rest of that override. A missing material_name becomes an empty string,
    // except on material_auto_param, which has no name key at all. material_reset_tex_scale maps
    // to _reset_material_tex_scale_. "Unit_Scale" and an override with no type add nothing. Both
    // top-level lists are read, in order.
    const auto r = read("<override_list>"
                        "<override type=\"unit_scale\" factor=\"0.01\"/>"
                        "<override type=\"rotation\" value=\"90 0 0\"/>"
                        "<override type=\"rotation\" value=\"bad\"/>"
                        "<override type=\"material_param\" material_name=\"Wood\" param=\"_roughness_\" scale=\"0.5\"/>"
                        "<override type=\"material_param\" material_name=\"Wood\" param=\"_basecolor_\" file_path=\"w.png\""
                        " scale=\"1 2\" param_type=\"_image_texture_\"/>"
                        "<override type=\"material_param\" param=\"_tint_\" scale=\"1 0.5 0\"/>"
                        "</override_list>"
                        "<override_list>"
                        "<override type=\"remove_material_param\" material_name=\"Wood\" param=\"_bump_\"/>"
                        "<override type=\"material_auto_param\" param=\"_normal_\" suffix=\"_n\" param_type=\"_image_texture_\"/>"
                        "<override type=\"material_reset_tex_scale\" material_name=\"\" param=\"_basecolor_\"/>"
                        "<override type=\"Unit_Scale\" factor=\"2\"/>"
                        "<override factor=\"2\"/>"
                        "</override_list>");
    const std::vector<plexo::any_map> expected = {
        {{p::_type_, p::_unit_scale_}, {p::_factor_, 0.01f}},
        {{p::_type_, p::_rotation_}, {p::_rotation_, vec3f(90, 0, 0)}},
        {{p::_type_, p::_material_param_}, {p::_material_name_, std::string("Wood")}, {p::_param_, plexo::ustring("_roughness_")},
         {p::_scale_, 0.5f}},
        {{p::_type_, p::_material_param_},
         {p::_material_name_, std::string("Wood")},
         {p::_param_, plexo::ustring("_basecolor_")},
         {p::_file_path_, std::string("w.png")},
         {p::_param_type_, plexo::ustring("_image_texture_")}},
        {{p::_type_, p::_material_param_}, {p::_material_name_, std::string()}, {p::_param_, plexo::ustring("_tint_")},
         {p::_scale_, vec3f(1, 0.5f, 0)}},
        {{p::_type_, p::_remove_material_param_}, {p::_material_name_, std::string("Wood")}, {p::_param_, plexo::ustring("_bump_")}},
        {{p::_type_, p::_material_auto_param_},
         {p::_param_, plexo::ustring("_normal_")},
         {p::_suffix_, std::string("_n")},
         {p::_param_type_, plexo::ustring("_image_texture_")}},
        {{p::_type_, p::_reset_material_tex_scale_}, {p::_material_name_, std::string()}, {p::_param_, plexo::ustring("_basecolor_")}},
    };
    // Sizes are checked first, so the indexing below stays in range.
    ASSERT_EQ(r.maps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(same(r.maps[i], expected[i])) << "override " << i;
}

TEST(read_override_list, a_factor_that_is_not_one_number_throws_after_what_came_before)
{
    // None of these is one whole number: a cut exponent, an empty value, trailing letters, a lone
    // sign, a trailing space.
    for (const char* factor : {"1e", "", "1.5x", "-", "0.01 "}) {
        const auto doc = parse("<override_list><override type=\"rotation\" value=\"1\"/>"
                               "<override type=\"unit_scale\" factor=\"" +
                               std::string(factor) + "\"/></override_list>");
        std::vector<plexo::any_map> maps;
        app::optional_vec3f env, eye, target, up;
        EXPECT_THROW(app::read_override_list(doc, maps, env, eye, target, up), boost::bad_lexical_cast) << '"' << factor << '"';
        // The read appends to maps as it goes, and the throw does not remove what was already
        // added.
        EXPECT_EQ(maps.size(), 1u) << "the rotation before it stays";
    }
    std::vector<plexo::any_map> maps;
    app::optional_vec3f env, eye, target, up;
    // A missing factor attribute throws the same way as an empty one.
    const auto missing = parse(one("type=\"unit_scale\""));
    EXPECT_THROW(app::read_override_list(missing, maps, env, eye, target, up), boost::bad_lexical_cast);
}

TEST(read_override_list, later_vectors_win_and_an_assets_list_overrides_the_package)
{
    // The eye is set to 1, then to 2, and the later value wins, giving (2, 2, 2). env_scale fills
    // env with (3, 3, 3). The eye inside asset_list is left alone by the document-level read.
    const auto doc = parse("<override_list><override type=\"eye\" value=\"1\"/><override type=\"env_scale\" value=\"3\"/>"
                           "<override type=\"eye\" value=\"2\"/></override_list>"
                           "<asset_list><asset><override_list><override type=\"eye\" value=\"5 6 7\"/></override_list></asset>"
                           "<asset/></asset_list>");
    read_t package;
    app::read_override_list(doc, package.maps, package.env, package.eye, package.target, package.up);
    EXPECT_EQ(package.eye, vec3f(2, 2, 2));
    EXPECT_EQ(package.env, vec3f(3, 3, 3));

    std::vector<app::optional_vec3f> eyes;
    for (const auto asset : doc.child("asset_list").children("asset")) {
        // Each asset starts from a copy of the package result, so its own list changes only what
        // it names. The second asset has no list and keeps the package eye and env.
        read_t own = package;
        app::read_override_list(asset, own.maps, own.env, own.eye, own.target, own.up);
        eyes.push_back(own.eye);
        EXPECT_EQ(own.env, vec3f(3, 3, 3));
    }
    EXPECT_EQ(eyes, (std::vector<app::optional_vec3f>{vec3f(5, 6, 7), vec3f(2, 2, 2)}));
}

} // namespace
