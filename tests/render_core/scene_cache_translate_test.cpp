// Translation of material, texture and medium parameters by the scene cache.

#include "scene_cache_support.h"

#include "surface/hemi_emission.h"
#include "surface/normal_mapping.h"
#include "surface/null_emission.h"
#include "textures/checker_2d.h"
#include "textures/color.h"
#include "textures/uvw_mapping.h"
#include "media/uniform_medium.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace scene_cache_support;

namespace {

// This fixture adds two readers on top of `cache_test`: one for the base colour of a front side
// and one for the roughness seen by a ray.
class translate_test : public cache_test {
public:
    // The colour the front side's base colour gives at a hit.
    std::array<float, 4> base_colour(const any_map& front)
    {
        // Wraps `front` in a principled material, takes its front surface, and evaluates the base
        // colour at uv (0.5, 0.5) into four lanes.
        return lanes(spectrum_at_centre(front_surface(*front_material(front)).params().basecolor));
    }

    // The roughness the material of the first hit along +x from (-5, 0.5, 0.5) gives.
    float hit_roughness()
    {
        // The ray starts at x = -5 with y = z = 0.5 and travels along +x with no far limit and a
        // mask that accepts every geometry. The hit ids start out as invalid so that a miss can be
        // told apart.
        RTCRayHit ray{};
        ray.ray.org_x = -5, ray.ray.org_y = 0.5f, ray.ray.org_z = 0.5f;
        ray.ray.dir_x = 1, ray.ray.tfar = std::numeric_limits<float>::infinity(), ray.ray.mask = ~0u;
        ray.hit.geomID = ray.hit.primID = ray.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        RTCIntersectArguments args;
        rtcInitIntersectArguments(&args);
        surface_record_t record;
        // When nothing is hit, `record.material` stays null, and the null check below turns that
        // into an exception.
        internal->intersect_record(args, ray, record);
        if (!record.material)
            throw std::runtime_error("the ray hit no material");
        return numeric_at_centre(front_surface(*record.material).params().roughness);
    }
};

// This is the default base colour that both a missing or unreadable input and an undefined back
// side fall back to.
const std::array<float, 4> grey_07{0.7f, 0.7f, 0.7f, 0.7f};

// All cases run on this one fixture, in order, so files and groups made by an earlier case are
// still there for later ones. `SCOPED_TRACE` tags each failure with its case name.
TEST_F(translate_test, edge_cases_of_the_translation)
{
    struct edge_case {
        const char* name;
        std::function<void(translate_test&)> check;
    };
    const std::vector<edge_case> cases = {
        {"a float base colour is a grey of four equal lanes",
         [](translate_test& t) {
             EXPECT_EQ(t.base_colour({{sp::_basecolor_, 0.25f}}), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}));
         }},
        {"a 4-vector gives (x, y, z, z)",
         [](translate_test& t) {
             // The fourth lane copies z (0.3), and the vector's own w (0.9) is dropped.
             EXPECT_EQ(t.base_colour({{sp::_basecolor_, vec4f(0.1f, 0.2f, 0.3f, 0.9f)}}),
                       (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.3f}));
         }},
        {"an image file that does not exist gives the default 0.7",
         [](translate_test& t) {
             // A texture whose file cannot be read gives the default grey instead of throwing.
             const any_map texture{{sp::_type_, sp::_image_texture_},
                                   {sp::_file_path_, plexo::ustring("no_such_picture.png")}};
             EXPECT_EQ(t.base_colour({{sp::_basecolor_, texture}}), grey_07);
             EXPECT_EQ(t.base_colour({}), grey_07) << "no value at all";
         }},
        {"an _add_ medium makes the material fail",
         [](translate_test& t) {
             // On a material, an `_add_` medium throws, and the message names the failing key. The
             // same map used as a base colour only falls back to grey.
             try {
                 t.material_of({{sp::_medium_, any_map{{sp::_type_, sp::_add_}}}});
                 ADD_FAILURE() << "no exception";
             } catch (const std::runtime_error& e) {
                 EXPECT_EQ(std::string(e.what()), "cannot create param: " + sp::_medium_.string());
             }
             // The same sub-map on a principled entry is only a broken value.
             EXPECT_EQ(t.base_colour({{sp::_basecolor_, any_map{{sp::_type_, sp::_add_}}}}), grey_07);
         }},
        {"emission power 0 gives the null emission, a positive power a textured one",
         [](translate_test& t) {
             // Builds a side with hemi emission, white colour, a full mask and the given power.
             // Only the power differs between the two materials.
             const auto side = [](float power) {
                 return any_map{{sp::_emission_, any_map{{sp::_type_, sp::_hemi_}}},
                                {sp::_emission_power_, power},
                                {sp::_emission_color_, vec3f(1.0f, 1.0f, 1.0f)},
                                {sp::_mask_, 1.0f},
                                {sp::_mask_threshold_, 0.1f}};
             };
             const auto dark = t.front_material(side(0.0f));
             EXPECT_TRUE(dynamic_cast<null_emission_t*>(dark->get_front_emission().get()));
             EXPECT_EQ(dark->get_front_emission()->power(), 0.0f);
             const auto lit = t.front_material(side(2.0f));
             EXPECT_TRUE(dynamic_cast<hemi_emission_t*>(lit->get_front_emission().get()));
             EXPECT_GT(lit->get_front_emission()->power(), 0.0f);
             // The back emission is the very same object as the front one.
             EXPECT_EQ(lit->get_back_emission(), lit->get_front_emission()) << "one-sided";
         }},
        {"an 8x8 constant bump image is a flat normal map (0.5, 0.5, 1)",
         [](translate_test& t) {
             // A constant height of 90 has no slope anywhere, so every normal is (0, 0, 1), stored
             // as (0.5, 0.5, 1). In bytes that is 127 or 128 for x and y, both within 0.003 of
             // 0.5, and 255 for z.
             write_gray_png(t.folder / "flat.png", 8, 8, [](int, int) { return 90; });
             const any_map heights{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("flat.png")}};
             const any_map bump{{sp::_type_, sp::_bump_mapping_}, {sp::_normal_, heights}};
             const auto m = t.front_material({{sp::_normal_, bump}});
             EXPECT_TRUE(dynamic_cast<normal_mapping_t*>(front_surface(*m).params().normal.get()));
             plexo::iptr<i_image_t> normals;
             // The same height map is turned into a normal image. Its first level is read as an
             // 8-bit RGB tiled image, and `variant2::get` throws if it holds another type.
             t.cache->get_bump_image(normals, nullptr, heights);
             using rgb8_tiled = gilext::tiled_image_of<gilext::rgb8_pixel_t>;
             const auto& level = boost::variant2::get<rgb8_tiled>(*normals->get_levels()[0]);
             const auto v = boost::gil::const_view(level);
             ASSERT_EQ(v.width(), 8);
             for (int y = 0; y < 8; ++y)
                 for (int x = 0; x < 8; ++x) {
                     EXPECT_NEAR(v(x, y)[0] / 255.0, 0.5, 0.003) << x << "," << y;
                     EXPECT_NEAR(v(x, y)[1] / 255.0, 0.5, 0.003) << x << "," << y;
                     EXPECT_EQ(v(x, y)[2], 255) << x << "," << y;
                 }
         }},
        {"editing the roughness changes the hit's material at the next update",
         [](translate_test& t) {
             const auto material = [](float roughness) {
                 return any_map{{sp::_type_, sp::_principled_}, {sp::_front_, any_map{{sp::_roughness_, roughness}}}};
             };
             auto group = t.add_group("Group");
             const auto mesh = scene_fixture::make_mesh(scene_fixture::cube(0, 1));
             // The fixture-made cube's box is meant to be crossed by the ray from `hit_roughness`,
             // and `material(0.2f)` is its only material map.
             auto box = t.add_child(group, "Box", mesh, {}, material(0.2f));
             t.make_scene();
             t.update();
             EXPECT_FLOAT_EQ(t.hit_roughness(), 0.2f);
             // A new map is set on the existing child node. The next `update` must carry it
             // through to the instance the ray hits.
             box->set_material_params(t.graph->make_params(material(0.7f)));
             t.update();
             EXPECT_FLOAT_EQ(t.hit_roughness(), 0.7f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(*this);
    }
}

TEST_F(translate_test, defaults_sharing_and_placement)
{
    // Evaluates any spectrum texture at a chosen uv. The -1 fill shows any lane the texture does
    // not write.
    const auto spectrum_at = [](const param_ptr& texture, float u, float v) {
        const auto hit = texture_fixtures::hit_at(u, v);
        alignas(16) float out[4] = {-1, -1, -1, -1};
        const auto spectrum = plexo::iptr<i_surface_spectrum_t>::query(texture, iid_surface_spectrum);
        spectrum->evaluate_spectrum({&hit, out, nullptr});
        return std::array<float, 4>{out[0], out[1], out[2], out[3]};
    };
    struct rule_case {
        const char* name;
        std::function<void(translate_test&)> check;
    };
    const std::vector<rule_case> cases = {
        {"two-sided without a back map: a back of defaults that does not emit",
         [](translate_test& t) {
             // The side is two-sided with an emitting front and no back map. The back must be a
             // separate surface built from defaults: base colour 0.7, clearcoat roughness 0.03 and
             // zero emission power.
             const auto m = t.material_of({{sp::_two_sided_, true},
                                           {sp::_front_, any_map{{sp::_basecolor_, 0.25f},
                                                                 {sp::_emission_, any_map{{sp::_type_, sp::_hemi_}}},
                                                                 {sp::_emission_power_, 1.0f},
                                                                 {sp::_emission_color_, 1.0f},
                                                                 {sp::_mask_, 1.0f},
                                                                 {sp::_mask_threshold_, 0.0f}}}});
             ASSERT_NE(m->get_back_scattering(), m->get_front_scattering());
             const auto* back = dynamic_cast<const principled_t*>(m->get_back_scattering().get());
             ASSERT_TRUE(back);
             EXPECT_EQ(lanes(spectrum_at_centre(back->params().basecolor)), grey_07);
             EXPECT_FLOAT_EQ(numeric_at_centre(back->params().clearcoat_roughness), 0.03f);
             EXPECT_GT(m->get_front_emission()->power(), 0.0f);
             EXPECT_EQ(m->get_back_emission()->power(), 0.0f);
         }},
        {"a checker without operands is black and white",
         [spectrum_at](translate_test& t) {
             param_ptr checker;
             // Translates the `_basecolor_` entry of the given map with an identity placement.
             t.cache->make_param(checker, nullptr, math::affine::identity(),
                                 {{sp::_basecolor_, any_map{{sp::_type_, sp::_checker_2d_}}}}, sp::_basecolor_);
             ASSERT_TRUE(dynamic_cast<checker_2d_t*>(checker.get()));
             // With no operands, the two cells read here, one cell apart in u, hold black and
             // white, all four lanes each.
             EXPECT_EQ(spectrum_at(checker, 0.25f, 0.25f), (std::array<float, 4>{0, 0, 0, 0}));
             EXPECT_EQ(spectrum_at(checker, 1.25f, 0.25f), (std::array<float, 4>{1, 1, 1, 1}));
         }},
        {"every vacuum is the one of precedence 0; equal medium maps share one medium",
         [](translate_test& t) {
             // Builds a material from the given medium map and an empty front, then returns the
             // medium the cache chose.
             const auto medium_of = [&](const any_map& medium) {
                 return t.material_of({{sp::_medium_, medium}, {sp::_front_, any_map{}}})->get_medium();
             };
             plexo::iptr<i_medium_t> vacuum;
             t.cache->get_vacuum_medium(vacuum);
             EXPECT_EQ(vacuum->get_precedence(), 0);
             // A vacuum map given precedence 5 still yields the shared vacuum of precedence 0, as
             // does having no medium entry.
             EXPECT_EQ(medium_of(scenix::make_vacuum_medium(5)), vacuum);
             EXPECT_EQ(medium_of({}), vacuum) << "no medium at all";
             const auto glass = scenix::make_principled_medium(2, 1.5f);
             const auto first = medium_of(glass);
             EXPECT_NE(first, vacuum);
             // A second material that differs in its other entries but has an equal glass map gets
             // the same medium object.
             EXPECT_EQ(t.material_of({{sp::_medium_, glass}, {sp::_two_sided_, true}})->get_medium(), first)
                 << "another material, an equal map";
         }},
        {"a medium value of the wrong type counts as missing",
         [](translate_test& t) {
             // `sigma_a` is overwritten with a float, so the translator treats it as missing and
             // uses (1, 1, 1). With `sigma_s` at 0.5, the first lane of sigma_t is 1 + 0.5 = 1.5.
             auto fog = scenix::make_uniform_medium(1, 1.0f, vec3f(0.2f, 0.2f, 0.2f), vec3f(0.5f, 0.5f, 0.5f), 0.0f);
             fog[sp::_sigma_a_] = 0.2f;  // a float, not a 3-vector
             const auto* medium = dynamic_cast<uniform_medium_t*>(
                 t.material_of({{sp::_medium_, fog}})->get_medium().get());
             ASSERT_TRUE(medium);
             EXPECT_EQ(lanes(medium->sigma_t().v)[0], 1.5f) << "sigma_a (1, 1, 1) + sigma_s 0.5";
         }},
        {"a texture's mapping follows the side's inverse placement",
         [](translate_test& t) {
             // The side's placement is the inverse of a (2, 2) uv scaling.
             const math::affine side = math::inverse_affine(uv_placement(2, 2, 0, 0, 0));
             param_ptr mapping;
             // Rotates the uv by 90 and shifts it by (0.1, 0) on top of the side's placement.
             t.cache->make_uv_mapping(mapping, nullptr, side, {{sp::_uv_rotation_, 90.0f},
                                                               {sp::_uv_translation_, scenix::math::vec2f(0.1f, 0)}});
             const auto* m = dynamic_cast<uvw_mapping_t*>(mapping.get());
             ASSERT_TRUE(m);
             const float4 p(0.8f, 0.3f, 0.0f, 1.0f);
             // The side's placement is applied to the point first and the texture's rotation and
             // shift second. Only x, y and z are compared, each within 1e-5.
             const float4 expected = math::apply_point(uv_placement(1, 1, 90, 0.1f, 0), math::apply_point(side, p));
             const auto got = lanes(math::apply_point(m->matrix(), p)), want = lanes(expected);
             for (int i = 0; i < 3; ++i)
                 EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(*this);
    }
}

} // namespace
