/*
 * Tests a point light built from a parameter map and a transform: the emitter record it adds to a
 * scene, sampling toward a shading point, switching it off, a shading point at the light, several
 * time samples, and interface queries. The helpers build the light through point_light_t::create
 * with a transform made from affine samples. records_of collects the records against a fake scene
 * held on the stack, and sample_from samples with uv (0.5, 0.5) into a result whose fields start
 * at sentinel values, so that the tests can tell written fields from untouched ones.
 */
#include "lights/point_light.h"

#include "base/surface_record.h"
#include "ids.h"
#include "lights/emitter_record.h"
#include "math/transform.h"
#include "renderer_fakes.h"
#include "scenix/params.h"
#include "scenix/vec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VORTA_NS;
using simd::float4;
namespace sp = scenix::params;

namespace {

math::affine translation(float x, float y, float z)
{
    math::affine m = math::affine::identity();
    m.t = float4(x, y, z, 1);
    return m;
}

// The samples are in time order; the light uses the first, as position_is_the_first_time_sample
// shows.
plexo::iptr<i_transform_t> make_transform(const std::vector<math::affine>& samples)
{
    plexo::iptr<i_transform_t> t;
    transform_t::create(t, samples);
    return t;
}

plexo::iptr<i_instance_t> make_light(const plexo::any_map& params, const std::vector<math::affine>& samples)
{
    plexo::iptr<i_instance_t> light;
    point_light_t::create(light, nullptr, params, make_transform(samples));
    return light;
}

std::vector<emitter_record_t> records_of(i_instance_t& light)
{
    std::vector<emitter_record_t> records;
    fakes::scene scene;  // the light asks its scene nothing
    scene.add_ref();     // held on the stack: never released to zero
    light.add_emission(scene, records);
    return records;
}

// Every output starts at a value a correct sample cannot give, such as a distance and a weight of
// −1, so that each output the light writes shows.
struct sample_result_t {
    surface_record_t surface;
    direction_pdf_t direction;
    float distance = -1;
    float4 weight{-1.0f};
    bool is_delta = false;
    bool valid = false;
};

sample_result_t sample_from(i_instance_t& light, const float4& x)
{
    sample_result_t r;
    r.surface.u = 7;  // must be reset
    // Also a leftover value: the sample must replace it with 0xffffffff.
    r.surface.prim_id = 3;
    const math::vec2f uv(0.5f, 0.5f);
    const light_sample_query_t q{&x, &uv, nullptr, nullptr, &r.surface, &r.direction, &r.distance,
                                 &r.weight, &r.is_delta, &r.valid, nullptr};
    light.sample_emitter(q);
    return r;
}

} // namespace

TEST(point_light, record_carries_position_cone_and_luminance_power)
{
    auto light = make_light({{sp::_emission_power_, 3.0f}, {sp::_emission_color_, scenix::math::vec3f(1.0f, 0.5f, 0.0f)}},
                            {translation(1, 2, 3)});
    const auto records = records_of(*light);
    ASSERT_EQ(records.size(), 1u);
    const emitter_record_t& r = records[0];
    EXPECT_EQ(r.kind, emitter_unoriented);
    // The power is the luminance of emission = power × colour = 3·(1, 0.5, 0): 3·(0.212671 +
    // 0.5·0.71516) = 3·0.570251 = 1.710753.
    EXPECT_NEAR(r.power, 1.710753f, 1e-6f);
    // Both bounds collapse onto the light's position (1, 2, 3).
    for (const float4& b : {r.bounds_min, r.bounds_max}) {
        EXPECT_FLOAT_EQ(b.x(), 1);
        EXPECT_FLOAT_EQ(b.y(), 2);
        EXPECT_FLOAT_EQ(b.z(), 3);
    }
    EXPECT_FLOAT_EQ(r.axis.z(), 1);
    // theta_o = π and theta_e = π/2 around the z axis: a cone that takes in every direction.
    EXPECT_FLOAT_EQ(r.theta_o, 3.1415927f);
    EXPECT_FLOAT_EQ(r.theta_e, 1.5707964f);
    EXPECT_EQ(r.instance, 0);
    EXPECT_EQ(r.shape, 0);
    EXPECT_EQ(r.primitive, 0u);

    const auto* p = static_cast<point_light_t*>(light.get());
    // The emission is power times colour, 3·(1, 0.5, 0).
    EXPECT_FLOAT_EQ(p->emission().x(), 3.0f);
    EXPECT_FLOAT_EQ(p->emission().y(), 1.5f);
    EXPECT_FLOAT_EQ(p->emission().z(), 0.0f);
}

TEST(point_light, parameters_of_another_type_fall_back_to_defaults)
{
    // A double power, an integer on switch and a double colour are ignored: power 1, colour white, on.
    auto light = make_light({{sp::_emission_power_, 3.0}, {sp::_on_, 0}, {sp::_emission_color_, scenix::math::vec3d(0.0, 0.0, 0.0)}},
                            {translation(0, 0, 0)});
    const auto records = records_of(*light);
    ASSERT_EQ(records.size(), 1u);
    // With power 1 and colour white, the power is just the sum of the three luminance weights.
    EXPECT_NEAR(records[0].power, 0.212671f + 0.71516f + 0.072169f, 1e-6f);
}

TEST(point_light, switched_off_gives_no_record_but_still_samples)
{
    auto light = make_light({{sp::_on_, false}}, {translation(0, 0, 2)});
    EXPECT_TRUE(records_of(*light).empty());
    // The on switch affects only the emitter record: sampling still works.
    EXPECT_TRUE(sample_from(*light, float4(0, 0, 0, 1)).valid);
}

TEST(point_light, sample_follows_the_inverse_square_law)
{
    auto light = make_light({}, {translation(0, 0, 2)});
    const sample_result_t s = sample_from(*light, float4(0, 0, 0, 1));
    EXPECT_TRUE(s.valid);
    EXPECT_TRUE(s.is_delta);
    // Default power 1 and white colour at distance 2 give a weight of 1/2² = 0.25 in each channel.
    EXPECT_FLOAT_EQ(s.distance, 2.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(s.weight[i], 0.25f, 1e-6f);
    EXPECT_NEAR(s.direction.direction.x(), 0, 1e-7f);
    EXPECT_NEAR(s.direction.direction.y(), 0, 1e-7f);
    EXPECT_NEAR(s.direction.direction.z(), 1, 1e-6f);
    // The light is a delta, so the sample's pdf is exactly 1.
    EXPECT_EQ(s.direction.pdf, 1.0f);
    // The surface record is reset to the neutral frame.
    EXPECT_EQ(s.surface.u, 0.0f);
    // The prim_id sentinel of 3 must become 0xffffffff.
    EXPECT_EQ(s.surface.prim_id, 0xffffffffu);
    EXPECT_EQ(s.surface.s.x(), 1.0f);
    EXPECT_EQ(s.surface.t.y(), 1.0f);
    EXPECT_EQ(s.surface.ns.z(), 1.0f);
    EXPECT_EQ(s.surface.instance, nullptr);
}

TEST(point_light, sample_direction_is_unit_from_any_offset)
{
    auto light = make_light({{sp::_emission_power_, 2.0f}}, {translation(3, -4, 12)});
    const sample_result_t s = sample_from(*light, float4(0, 0, 0, 1));
    ASSERT_TRUE(s.valid);
    // The light at (3, −4, 12) is 13 away, so the weight is 2/13² = 2/169 and the direction is (3,
    // −4, 12)/13.
    EXPECT_NEAR(s.distance, 13.0f, 1e-5f);
    EXPECT_NEAR(s.weight.x(), 2.0f / 169.0f, 1e-6f);
    EXPECT_NEAR(simd::dot3(s.direction.direction, s.direction.direction), 1.0f, 1e-5f);
    EXPECT_NEAR(s.direction.direction.x(), 3.0f / 13.0f, 1e-5f);
    EXPECT_NEAR(s.direction.direction.y(), -4.0f / 13.0f, 1e-5f);
}

TEST(point_light, shading_point_at_the_light_gives_an_invalid_finite_sample)
{
    auto light = make_light({}, {translation(1, 1, 1)});
    const sample_result_t s = sample_from(*light, float4(1, 1, 1, 1));
    EXPECT_FALSE(s.valid);
    // At zero distance the sample is invalid, and weight and direction stay finite, with no NaN
    // from normalising a zero vector.
    EXPECT_EQ(s.distance, 0.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(s.weight[i]));
        EXPECT_EQ(s.weight[i], 0.0f);
        EXPECT_TRUE(std::isfinite(s.direction.direction[i]));
    }
}

TEST(point_light, position_is_the_first_time_sample)
{
    // Two time samples at z = 2 and z = 10: both the record and the sample use z = 2.
    auto light = make_light({}, {translation(0, 0, 2), translation(0, 0, 10)});
    EXPECT_FLOAT_EQ(records_of(*light)[0].bounds_min.z(), 2.0f);
    EXPECT_FLOAT_EQ(sample_from(*light, float4(0, 0, 0, 1)).distance, 2.0f);

    // A new transform moves the light at once.
    light->set_transform(make_transform({translation(0, 0, 5)}));
    EXPECT_FLOAT_EQ(sample_from(*light, float4(0, 0, 0, 1)).distance, 5.0f);
}

TEST(point_light, cannot_be_hit_and_answers_only_the_instance_interface)
{
    auto light = make_light({}, {translation(0, 0, 1)});
    const float4 x(0, 0, 0, 1), w(0, 0, 1, 0);
    float4 radiance(7.0f);
    float pdf = 7;
    bool valid = true;
    // A point has no area for a ray to hit: valid is cleared, and the pdf keeps its sentinel of 7.
    light->eval_emitter({&x, nullptr, &w, &radiance, &pdf, &valid, nullptr});
    EXPECT_FALSE(valid);
    EXPECT_EQ(pdf, 7.0f);  // untouched

    EXPECT_TRUE(plexo::iptr<i_instance_t>::query(light, iid_instance));
    // The query for plexo::iid_unknown returns null for this light.
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(light, plexo::iid_unknown));

    // set_params replaces the copy but the emission stays as constructed.
    light->set_params({{sp::_on_, false}});
    // Still one record: the on switch was read at construction, while get_params reflects the new
    // map.
    EXPECT_EQ(records_of(*light).size(), 1u);
    EXPECT_EQ(light->get_params().count(sp::_on_), 1u);
}
