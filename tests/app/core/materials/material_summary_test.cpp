// What the material page shows for a selection: averages weighted by instance, texture
// flags, the shared name, the two-sided state, and materials that lack parts.

#include "app/core/materials/material_summary.h"

#include "../commands/material_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace mattest;

// at throws if the key is absent and any_cast throws unless the value is a float, so a missing or
// mistyped entry fails the test.
float front_float(const app::material_summary_t& s, const plexo::ustring& key)
{
    return boost::any_cast<float>(s.front_values.at(key));
}

TEST(MaterialSummary, NothingSelected)
{
    // An empty selection still fills every face key; values read zero, not the renderer defaults
    // that missing parameters get.
    const auto s = app::summarize_materials({});
    EXPECT_EQ(s.instances, 0u);
    EXPECT_EQ(s.two_sided_state(), 0);
    EXPECT_EQ(front_float(s, sp::_roughness_), 0.0f);
    EXPECT_EQ(s.front_values.size(), app::material_face_keys().size());
}

TEST(MaterialSummary, AveragesCountEveryInstanceOnce)
{
    scene_t scene;
    const auto a = scene.add_sphere(material({{sp::_roughness_, 0.3f}}, "x"));
    const auto b = scene.add_sphere(material({{sp::_roughness_, 0.3f}}, "x"));
    const auto c = scene.add_sphere(material({{sp::_roughness_, 0.9f}}, "y"));
    const auto d = scene.add_sphere(material({{sp::_roughness_, 0.2f}}, "x"));
    const auto e = scene.add_sphere(material({{sp::_roughness_, 0.6f}}, "x"));
    // Each instance counts once: (0.3 + 0.3 + 0.9) / 3 = 0.5 and (0.2 + 0.6) / 2 = 0.4.
    EXPECT_NEAR(front_float(app::summarize_materials({a, b, c}), sp::_roughness_), 0.5f, 1e-6f);
    EXPECT_NEAR(front_float(app::summarize_materials({d, e}), sp::_roughness_), 0.4f, 1e-6f);
    const auto s = app::summarize_materials({a, b, c});
    EXPECT_EQ(s.instances, 3u);
    // Names x, x and y differ, so no shared name; a, b and d are all x.
    EXPECT_EQ(s.shared_name(), "");
    EXPECT_EQ(app::summarize_materials({a, b, d}).shared_name(), "x");
}

TEST(MaterialSummary, ValuesOfEveryKind)
{
    scene_t scene;
    // The helper takes front parameters, a name, the two-sided flag and back parameters; the back
    // roughness 0.8 is read back from back_values.
    plexo::any_map m = material({{sp::_basecolor_, vec3f(0.2f, 0.4f, 0.6f)},
                                 {sp::_scale_, vec2f(2.0f, 4.0f)},
                                 {sp::_metallic_, plexo::any_map{{sp::_type_, sp::_image_texture_},
                                                                 {sp::_file_path_, plexo::ustring("m.png")},
                                                                 {sp::_scale_, 0.7f}}}},
                                "m", true, {{sp::_roughness_, 0.8f}});
    m[sp::_displacement_] = 0.25f;
    // The summary reports this medium as the float 1.5 under page_values.
    m[sp::_medium_] = scenix::make_principled_medium(0, 1.5f);
    const auto node = scene.add_sphere(m, {{sp::_tessellation_, 16.0f}});
    const auto s = app::summarize_materials({node});
    EXPECT_EQ(boost::any_cast<vec3f>(s.front_values.at(sp::_basecolor_)), vec3f(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(boost::any_cast<vec2f>(s.front_values.at(sp::_scale_)), vec2f(2.0f, 4.0f));
    // A textured parameter shows the texture's own scale, 0.7, as its value.
    EXPECT_FLOAT_EQ(front_float(s, sp::_metallic_), 0.7f);
    EXPECT_TRUE(s.front_textured.at(sp::_metallic_));
    EXPECT_FALSE(s.front_textured.at(sp::_roughness_));
    EXPECT_FLOAT_EQ(boost::any_cast<float>(s.back_values.at(sp::_roughness_)), 0.8f);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(s.page_values.at(sp::_displacement_)), 0.25f);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(s.page_values.at(sp::_medium_)), 1.5f);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(s.node_values.at(sp::_tessellation_)), 16.0f);
    EXPECT_EQ(s.two_sided_state(), 1);
}

TEST(MaterialSummary, ATextureOnOneMaterialMarksTheParameter)
{
    scene_t scene;
    const auto plain = scene.add_sphere(material({{sp::_metallic_, 0.5f}}, "plain"));
    const auto textured = scene.add_sphere(material(
        {{sp::_metallic_, plexo::any_map{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("m.png")}}}},
        "textured"));
    // A texture with no scale counts as 1, so the mean is (0.5 + 1) / 2 = 0.75, and only the front
    // face is marked.
    const auto s = app::summarize_materials({plain, textured});
    EXPECT_TRUE(s.front_textured.at(sp::_metallic_));
    EXPECT_FALSE(s.back_textured.at(sp::_metallic_));
    // A texture without a value of its own counts as 1.
    EXPECT_FLOAT_EQ(front_float(s, sp::_metallic_), 0.75f);
}

TEST(MaterialSummary, TwoSidedStatesAndMaterialsThatLackParts)
{
    scene_t scene;
    const auto one = scene.add_sphere(material({}, "a", false));
    const auto two = scene.add_sphere(material({}, "b", true));
    const auto bare = scene.add_sphere({{sp::_type_, sp::_principled_}});
    // two_sided is an int and front is a float rather than a map, so the summary must skip both.
    const auto odd = scene.add_sphere({{sp::_type_, sp::_principled_}, {sp::_two_sided_, 1}, {sp::_front_, 2.0f}});
    struct case_t {
        const char* what;
        scenix::path_node_set_t selection;
        int state;
    };
    // States: 0 for one-sided, 1 for two-sided, 2 for mixed; a missing or non-bool two_sided entry
    // reads as one-sided.
    const case_t cases[] = {
        {"one-sided", {one}, 0},
        {"two-sided", {two}, 1},
        {"mixed", {one, two}, 2},
        {"no two-sided entry reads as one-sided", {bare, two}, 2},
        {"a two-sided entry that is no bool", {odd}, 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(app::summarize_materials(c.selection).two_sided_state(), c.state) << c.what;
    // Neither bare nor odd has a usable front map, so every value falls back to its default:
    // roughness 0.5, mask 1, scale (1, 1), base colour 0.7 grey, medium 1 and emission 0.
    const auto s = app::summarize_materials({bare, odd});
    EXPECT_EQ(s.shared_name(), "") << "no names at all";
    // Missing parameters show what the renderer takes for them.
    EXPECT_FLOAT_EQ(front_float(s, sp::_roughness_), 0.5f);
    EXPECT_FLOAT_EQ(front_float(s, sp::_mask_), 1.0f);
    EXPECT_EQ(boost::any_cast<vec2f>(s.back_values.at(sp::_scale_)), vec2f(1.0f, 1.0f));
    EXPECT_EQ(boost::any_cast<vec3f>(s.front_values.at(sp::_basecolor_)), vec3f(0.7f, 0.7f, 0.7f));
    EXPECT_FLOAT_EQ(boost::any_cast<float>(s.page_values.at(sp::_medium_)), 1.0f);
    EXPECT_EQ(front_float(s, sp::_emission_power_), 0.0f);
    // A mix of a missing and a given value averages the two.
    const auto half = scene.add_sphere(material({{sp::_roughness_, 0.1f}}, "half"));
    // The default and the given value average: (0.5 + 0.1) / 2 = 0.3.
    EXPECT_FLOAT_EQ(front_float(app::summarize_materials({bare, half}), sp::_roughness_), 0.3f);
}

} // namespace
