/*
 * Tests the scenix helpers that build, merge and read parameter maps, which are any_maps keyed by
 * the ustring names in scenix::params. merge overlays one map on another, recursing into nested
 * maps. get reads a typed value at a time, interpolating keyframes and falling back to a default.
 * is_emissive, the make_* factories and the texture and scale helpers each read or write the
 * standard entries that other code expects to find. Every check works on plain maps built here, so
 * no scene or device is involved.
 */
#include "scenix/params.h"
#include "scenix/values.h"

#include <gtest/gtest.h>

namespace {

using namespace scenix;
namespace sp = scenix::params;
using plexo::any_map;

TEST(merge, second_map_wins_and_nested_maps_merge)
{
    // Both maps have _gain_ and _background_, so merge must overwrite the scalar and combine the
    // two nested maps.
    const any_map a{{sp::_gain_, 1.f}, {sp::_gamma_, 2.2f}, {sp::_background_, any_map{{sp::_file_path_, plexo::ustring("a.png")}, {sp::_gain_, 3.f}}}};
    const any_map b{{sp::_gain_, 4.f}, {sp::_type_, sp::_hdri_}, {sp::_background_, any_map{{sp::_file_path_, plexo::ustring("b.png")}}}};
    const any_map m = merge(a, b);
    EXPECT_EQ(boost::any_cast<float>(m.at(sp::_gain_)), 4.f);
    EXPECT_EQ(boost::any_cast<float>(m.at(sp::_gamma_)), 2.2f);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(m.at(sp::_type_)), sp::_hdri_);
    const auto& bg = boost::any_cast<const any_map&>(m.at(sp::_background_));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(bg.at(sp::_file_path_)), plexo::ustring("b.png"));
    // The nested merge is key by key: b's path replaces a's, while a's nested gain, absent from b,
    // survives.
    EXPECT_EQ(boost::any_cast<float>(bg.at(sp::_gain_)), 3.f) << "entries only the first nested map has stay";

    // A map over a plain value, or a plain value over a map, simply replaces it.
    const any_map c = merge(any_map{{sp::_image_, 1.f}}, any_map{{sp::_image_, any_map{}}});
    // A float replaced by an empty map shows that merge only recurses when both sides hold maps.
    EXPECT_TRUE(boost::any_cast<any_map>(&c.at(sp::_image_)));
    // Merging with an empty map on either side returns the other map's entries unchanged in
    // number.
    EXPECT_EQ(merge({}, b).size(), b.size());
    EXPECT_EQ(merge(a, {}).size(), a.size());
}

TEST(get, reads_plain_and_keyframed_values_at_a_time_else_the_default)
{
    // The entries cover a plain float, float keyframes, a plain vec2f, vec2f keyframes and an int.
    // The int shows that get matches the exact stored type.
    const any_map m{
        {sp::_fov_, 30.f},
        {sp::_scale_, keyframes_t<float>{{{0.f, 1.f}, {2.f, 3.f}}}},
        {sp::_center_, math::vec2f{0.5f, -0.5f}},
        {sp::_lens_radius_, keyframes_t<math::vec2f>{{{0.f, {0.f, 0.f}}, {1.f, {2.f, 4.f}}}}},
        {sp::_focal_distance_, 7}, // an int is not a float
    };
    struct case_t {
        const plexo::ustring& key;
        float time;
        float expected;
    };
    // Keys (0,1),(2,3): time 1 gives 2 by linear blend, time -1 clamps to the first value 1, and
    // time 10 clamps to the last value 3. The plain fov ignores time. The int, the missing
    // _radius_ and the vec2f asked for as a float all return the default -1.
    const case_t floats[] = {
        {sp::_fov_, 5.f, 30.f},           {sp::_scale_, 1.f, 2.f},  {sp::_scale_, -1.f, 1.f}, {sp::_scale_, 10.f, 3.f},
        {sp::_focal_distance_, 0.f, -1.f}, {sp::_radius_, 0.f, -1.f}, {sp::_center_, 0.f, -1.f},
    };
    // The streamed key and time name the failing row.
    for (const auto& c : floats)
        EXPECT_FLOAT_EQ(get(m, c.key, c.time, -1.f), c.expected) << c.key << " at " << c.time;

    EXPECT_EQ(get(m, sp::_center_, 0.f, math::vec2f{}), (math::vec2f{0.5f, -0.5f}));
    // Halfway between (0,0) and (2,4) gives (1,2).
    EXPECT_EQ(get(m, sp::_lens_radius_, 0.5f, math::vec2f{}), (math::vec2f{1.f, 2.f}));
    // A float entry asked for as vec2f returns the given default, not a converted value.
    EXPECT_EQ(get(m, sp::_fov_, 0.f, math::vec2f{9.f, 9.f}), (math::vec2f{9.f, 9.f}));

    const map_ptr object = plexo::make_uany_map(m);
    // The same lookup through a shared map object: scale at 0.5 is 1 + 0.25 × (3 − 1) = 1.5.
    EXPECT_FLOAT_EQ(get(object, sp::_scale_, 0.5f, 0.f), 1.5f);
    EXPECT_FLOAT_EQ(get(map_ptr(), sp::_scale_, 0.5f, 8.f), 8.f) << "a null map object gives the default";
    // Only keyframed entries count as animated; a plain value does not.
    EXPECT_TRUE(is_animated(m, sp::_scale_));
    EXPECT_FALSE(is_animated(m, sp::_fov_));
}

TEST(is_emissive, needs_emission_and_a_power_that_is_not_zero)
{
    // Builds a material with front and back sides and the two-sided flag. The back side is empty
    // and the flag false unless given.
    auto material = [](any_map front, bool two_sided = false, any_map back = {}) {
        return any_map{{sp::_front_, front}, {sp::_back_, back}, {sp::_two_sided_, two_sided}};
    };
    // A minimal emission entry; only its presence is tested.
    const any_map hemi{{sp::_type_, sp::_hemi_}};
    struct case_t {
        const char* what;
        any_map material;
        bool emissive;
    };
    // An entry counts as emissive only with both an emission and a nonzero power. A vec3f power
    // with one nonzero component counts, and a map (texture) power counts whatever it holds. The
    // back side counts only when _two_sided_ is true.
    const case_t cases[] = {
        {"default material", make_default_material(sp::_principled_), false},
        {"emission with power", material({{sp::_emission_, hemi}, {sp::_emission_power_, 2.f}}), true},
        {"zero power", material({{sp::_emission_, hemi}, {sp::_emission_power_, 0.f}}), false},
        {"power without emission", material({{sp::_emission_power_, 2.f}}), false},
        {"coloured power", material({{sp::_emission_, hemi}, {sp::_emission_power_, math::vec3f{0.f, 0.f, 1.f}}}), true},
        {"power texture", material({{sp::_emission_, hemi}, {sp::_emission_power_, any_map{}}}), true},
        {"emitting back of a two-sided material", material({}, true, {{sp::_emission_, hemi}, {sp::_emission_power_, 1.f}}), true},
        {"back of a one-sided material is not used", material({}, false, {{sp::_emission_, hemi}, {sp::_emission_power_, 1.f}}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_emissive(c.material), c.emissive) << c.what;
    // A null map object is not emissive and does not fail.
    EXPECT_FALSE(is_emissive(map_ptr()));
}

TEST(standard_maps, media_textures_materials_and_hair)
{
    // The argument is stored as the medium's precedence.
    const any_map vacuum = make_vacuum_medium(0);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(vacuum.at(sp::_type_)), sp::_vacuum_medium_);
    EXPECT_EQ(boost::any_cast<int>(vacuum.at(sp::_precedence_)), 0);

    // The third argument becomes the texture's _gain_.
    const any_map env = make_env_texture("images/sky.hdr", {0.7f, 0.7f, 0.7f}, 2.f);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(env.at(sp::_type_)), sp::_env_texture_);
    EXPECT_EQ(boost::any_cast<float>(env.at(sp::_gain_)), 2.f);
    std::string path;
    const any_map light{{sp::_image_, env}};
    // get_texture_path takes the file path from the texture map stored under the key, and returns
    // whether it found one.
    ASSERT_TRUE(get_texture_path(light, sp::_image_, path));
    EXPECT_EQ(path, "images/sky.hdr");

    // The default principled material puts its settings in the front map and is one-sided.
    const any_map material = make_default_material(sp::_principled_);
    const auto& front = boost::any_cast<const any_map&>(material.at(sp::_front_));
    EXPECT_EQ(boost::any_cast<math::vec3f>(front.at(sp::_basecolor_)), (math::vec3f{0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(boost::any_cast<float>(front.at(sp::_roughness_)), 0.5f);
    EXPECT_EQ(boost::any_cast<bool>(material.at(sp::_two_sided_)), false);

    // The expected numbers are the factory's defaults, pinned so that changes to them are noticed.
    const any_map hair = make_default_procedural_hair();
    EXPECT_EQ(boost::any_cast<int>(hair.at(sp::_random_seed_)), 17);
    EXPECT_EQ(boost::any_cast<float>(hair.at(sp::_length_)), 0.2f);
}

TEST(texture_entries, set_keeps_settings_and_remove_reports_change)
{
    // The source texture carries a gain that a keeping set_texture should carry over.
    any_map source{{sp::_image_, any_map{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("old.png")}, {sp::_gain_, 2.f}}}};
    any_map target;
    // With the flag true, the new type and path replace the old ones and the other settings of the
    // source entry are copied. The call returns true because target changed.
    EXPECT_TRUE(set_texture(target, source, sp::_image_, sp::_env_texture_, true, "new.hdr"));
    const auto& entry = boost::any_cast<const any_map&>(target.at(sp::_image_));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(entry.at(sp::_type_)), sp::_env_texture_);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(entry.at(sp::_file_path_)), plexo::ustring("new.hdr"));
    EXPECT_EQ(boost::any_cast<float>(entry.at(sp::_gain_)), 2.f) << "kept";
    // Setting an identical texture again returns false, so callers can skip updates.
    EXPECT_FALSE(set_texture(target, source, sp::_image_, sp::_env_texture_, true, "new.hdr")) << "same texture again";

    any_map fresh;
    // With the flag false, nothing is copied from the source, so no _gain_ appears.
    set_texture(fresh, source, sp::_image_, sp::_image_texture_, false, "x.png");
    EXPECT_EQ(boost::any_cast<const any_map&>(fresh.at(sp::_image_)).count(sp::_gain_), 0u);

    EXPECT_TRUE(has_texture(target, sp::_image_));
    // remove_texture returns true only when it removed an entry; the second call finds nothing and
    // returns false.
    EXPECT_TRUE(remove_texture(target, sp::_image_));
    EXPECT_FALSE(has_texture(target, sp::_image_));
    EXPECT_FALSE(remove_texture(target, sp::_image_));
    EXPECT_FALSE(has_texture(any_map{{sp::_image_, 1.f}}, sp::_image_)) << "a colour is no texture";
}

TEST(parameter_names, texts_are_readable_words)
{
    // Each name's text reads as words: the one with two words has a space, while _basecolor_ stays
    // one word.
    EXPECT_EQ(sp::_file_path_.string(), "file path");
    EXPECT_EQ(sp::_basecolor_.string(), "basecolor");
    EXPECT_EQ(sp::_checker_2d_.string(), "checker 2d");
    // _Tr returns this text unchanged.
    EXPECT_EQ(_Tr("Updating Scene"), "Updating Scene");
}

} // namespace

namespace {

TEST(texture_entries, scale_lives_beside_a_texture_or_as_the_value)
{
    // One entry is a plain float and the other a texture map, covering both places a scale can
    // live.
    any_map side{{sp::_roughness_, 0.3f}, {sp::_basecolor_, make_image_texture("wood.png")}};
    float f = 0.f;
    // For a plain value the scale is the value itself, returned when its type matches.
    ASSERT_TRUE(get_scale(side, sp::_roughness_, f));
    EXPECT_EQ(f, 0.3f);
    math::vec3f c;
    EXPECT_FALSE(get_scale(side, sp::_basecolor_, c)) << "a texture without a scale";
    EXPECT_FALSE(get_scale(side, sp::_roughness_, c)) << "a float is no colour";
    // A missing key gives false.
    EXPECT_FALSE(get_scale(side, sp::_metallic_, f));

    // On a texture entry, set_scale adds a scale beside the texture. On a plain value it replaces
    // the value.
    set_scale(side, sp::_basecolor_, math::vec3f{0.5f, 0.5f, 0.5f});
    set_scale(side, sp::_roughness_, 0.9f);
    ASSERT_TRUE(get_scale(side, sp::_basecolor_, c));
    EXPECT_EQ(c, (math::vec3f{0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(has_texture(side, sp::_basecolor_)) << "the texture is kept";
    ASSERT_TRUE(get_scale(side, sp::_roughness_, f));
    EXPECT_EQ(f, 0.9f);

    // The fourth argument becomes _sigma_s_; the other arguments are not checked here.
    const any_map medium = make_uniform_medium(2, 1.f, {1.f, 2.f, 3.f}, {4.f, 5.f, 6.f}, 0.3f);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(medium.at(sp::_type_)), sp::_uniform_medium_);
    EXPECT_EQ(boost::any_cast<math::vec3f>(medium.at(sp::_sigma_s_)), (math::vec3f{4.f, 5.f, 6.f}));
    EXPECT_EQ(boost::any_cast<float>(make_principled_medium(1, 1.5f).at(sp::_ior_)), 1.5f);
}

} // namespace
