/*
 * Tests the HDRI environment light against a small analytic texture, and checks that the null
 * environment emits nothing. test_env_texture_t supplies radiance, a brightest-point uv,
 * importance sampling and its density. It also records the scratch pool of every path context it
 * is handed. The helpers build an environment from that texture under a transform and call
 * sample_emitter and eval_emitter through their query structs. The tests cover the inclination
 * tilt, agreement between sampling and evaluation, density normalisation over the sphere, the
 * poles, reference counts and scratch-pool passing.
 */
#include "lights/hdri_environment.h"
#include "lights/null_environment.h"

#include "base/surface_record.h"
#include "ids.h"
#include "base/path_context.h"
#include "lights/emitter_record.h"
#include "math/transform.h"
#include "renderer_fakes.h"
#include "sampling/pcg32.h"
#include "scenix/params.h"
#include "textures/texture_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace VORTA_NS;
using simd::float4;
namespace sp = scenix::params;

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// A small environment texture: radiance (1, 2u, v) or constant 1, sampled with u uniform
// and v of density 2v (v = √ξ), so p_uv = 2v and most samples fall in the upper half.
class test_env_texture_t final : public i_2d_spectrum_t, public i_latlong_samplable_t {
public:
    // Switches lookup_spectrum to unit radiance everywhere, for the test that needs an exact
    // integral.
    bool constant = false;
    // The uv the environment reads as its brightest point: (0, 0.5) is the direction +x and v = 1
    // is the +z pole.
    float mean_uv[2] = {0.0f, 0.5f};

    bool query_interface(const plexo::guid_t&, void** out) override { plexo::clear_out(out); return false; }
    // Plain counts starting at 1 for the stack-held object; power_record_and_interfaces checks
    // that it returns to 1 once the environment lets go.
    long add_ref() override { return ++count; }
    long release() override { return --count; }

    // get_power is expected to report this mean unchanged.
    float mean() override { return 0.75f; }
    void lookup_spectrum(const tex2d_ref_query_t& q) override
    {
        note_context(q.context);
        const float u = q.uv[0], v = q.uv[1];
        const float4 l = constant ? float4(1, 1, 1, 0) : float4(1, 2 * u, v, 0);
        l.storeu(q.value);
    }
    float* mean_sample_uv(float* uv) override
    {
        uv[0] = mean_uv[0];
        uv[1] = mean_uv[1];
        return uv;
    }
    float sample(const sample_2d_query_t& q) override
    {
        note_context(q.context);
        // Inverts the density 2v with v = √ξ: for example ξ = 0.25 gives v = 0.5 and density 1.
        // The density goes both into uv[2] and into the return value.
        q.uv[0] = q.numbers[0];
        q.uv[1] = std::sqrt(q.numbers[1]);
        q.uv[2] = 2 * q.uv[1];
        return q.uv[2];
    }
    // Must match sample exactly, because the environment's evaluated density is compared with its
    // sampled density.
    void pdf(const pdf_2d_query_t& q) override
    {
        note_context(q.context);
        *q.density = 2 * q.uv[1];
    }

    // The scratch pools the texture was handed through its path contexts.
    void note_context(const path_context_t* context) { pools.push_back(context ? context->pool : nullptr); }
    std::vector<sys::sample_pool*> pools;

    long count = 1;  // lives on the stack
};

plexo::iptr<i_transform_t> make_transform(const math::affine& m)
{
    plexo::iptr<i_transform_t> t;
    transform_t::create(t, {m});
    return t;
}

math::affine rotation_z(float angle, float scale = 1)
{
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    // The rows are the images of x, y and z, with x going to scale·(cos, sin, 0). The translation
    // (5, 6, 7) sits in the last row.
    return {float4(c, s, 0, 0), float4(-s, c, 0, 0), float4(0, 0, scale, 0), float4(5, 6, 7, 1)};
}

plexo::iptr<i_instance_t> make_hdri(test_env_texture_t& tex, const plexo::any_map& params, const math::affine& m)
{
    plexo::iptr<i_instance_t> env;
    // The same texture serves both as spectrum and as samplable source;
    // power_record_and_interfaces expects both references to be released with the environment.
    hdri_environment_t::create(env, nullptr, params, make_transform(m), plexo::iptr<i_2d_spectrum_t>(&tex),
                               plexo::iptr<i_latlong_samplable_t>(&tex));
    return env;
}

struct sample_t {
    surface_record_t surface;
    direction_pdf_t direction;
    float distance = 0;
    float4 weight;
    // is_delta starts true and valid false, so the checks see whether sample_emitter writes them.
    bool is_delta = true;
    bool valid = false;
};

sample_t sample(i_instance_t& env, float a, float b)
{
    sample_t s;
    // Shading point at the origin with w = 1; the trailing null is the scratch-pool slot, left
    // empty here.
    const float4 x(0, 0, 0, 1);
    const math::vec2f uv(a, b);
    env.sample_emitter({&x, &uv, nullptr, nullptr, &s.surface, &s.direction, &s.distance, &s.weight, &s.is_delta,
                        &s.valid, nullptr});
    return s;
}

struct eval_t {
    // Sentinels: a radiance or pdf left at −1 would show that eval_emitter never wrote it.
    float4 radiance{-1.0f};
    float pdf = -1;
    bool valid = false;
};

eval_t eval(i_instance_t& env, const float4& w)
{
    eval_t e;
    const float4 x(0, 0, 0, 1);
    surface_record_t surface;
    env.eval_emitter({&x, &surface, &w, &e.radiance, &e.pdf, &e.valid, nullptr});
    return e;
}

float4 spherical(float theta, float phi)
{
    // θ is measured from +z, and φ from +x in the xy plane.
    return float4(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta), 0);
}

} // namespace

TEST(hdri_environment, inclination_tilts_the_bright_centre_toward_the_upper_pole)
{
    test_env_texture_t tex;  // bright centre at u = 0, v = 0.5: direction +x
    auto env = make_hdri(tex, {{sp::_inclination_, 30.0f}}, math::affine::identity());
    const math::affine m = env->get_transform()->get_sample(0);
    // A 30° tilt takes +x to (cos 30°, 0, sin 30°) = (0.866, 0, 0.5).
    EXPECT_NEAR(m.x.x(), 0.8660254f, 1e-5f);
    EXPECT_NEAR(m.x.y(), 0.0f, 1e-6f);
    EXPECT_NEAR(m.x.z(), 0.5f, 1e-5f);
    // The tilted direction reads the picture's centre (u 0, v 0.5).
    const eval_t e = eval(*env, float4(0.8660254f, 0, 0.5f, 0));
    // Radiance (1, 2u, v) at uv (0, 0.5) is (1, 0, 0.5), hence the y and z checks.
    EXPECT_TRUE(e.valid);
    EXPECT_NEAR(e.radiance.y(), 0.0f, 1e-3f);
    EXPECT_NEAR(e.radiance.z(), 0.5f, 1e-3f);

    // Any later transform is inclined as well; a double or missing inclination means none.
    env->set_transform(make_transform(rotation_z(pi / 2)));
    const math::affine turned = env->get_transform()->get_sample(0);
    EXPECT_NEAR(turned.x.y(), 0.8660254f, 1e-5f);
    EXPECT_NEAR(turned.x.z(), 0.5f, 1e-5f);
    // Here 30.0 is a double, not a float, so the inclination is expected to be ignored, just as
    // when it is absent.
    for (const plexo::any_map& params : {plexo::any_map{{sp::_inclination_, 30.0}}, plexo::any_map{}}) {
        auto flat = make_hdri(tex, params, math::affine::identity());
        EXPECT_NEAR(flat->get_transform()->get_sample(0).x.x(), 1.0f, 1e-6f);
    }
}

TEST(hdri_environment, bright_centre_at_a_pole_tilts_about_x)
{
    test_env_texture_t tex;
    // The bright point already lies on the upper pole; the checks expect a quarter turn about x
    // and no NaN anywhere in the matrix.
    tex.mean_uv[1] = 1.0f;  // +z
    auto env = make_hdri(tex, {{sp::_inclination_, 90.0f}}, math::affine::identity());
    const math::affine m = env->get_transform()->get_sample(0);
    // A right-handed quarter turn about x: y goes to z, x stays.
    EXPECT_NEAR(m.x.x(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.y.z(), 1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(m.z.y()));
}

TEST(hdri_environment, sample_and_evaluation_agree)
{
    test_env_texture_t tex;
    tex.mean_uv[0] = 0.3f;
    // The second placement scales by 2.5, yet sampled directions must still come out unit length.
    const math::affine placements[] = {rotation_z(0.7f), rotation_z(-1.1f, 2.5f)};  // the second scaled
    for (const math::affine& placement : placements) {
        auto env = make_hdri(tex, {{sp::_inclination_, 20.0f}}, placement);
        pcg32_t rng;
        rng.seed(7, 1);
        int valid = 0;
        // Samples that land on a pole are rejected; more than 9900 of the 10000 must remain.
        for (int i = 0; i < 10000; ++i) {
            const sample_t s = sample(*env, rng.next_float(), rng.next_float());
            if (!s.valid)
                continue;
            ++valid;
            ASSERT_FALSE(s.is_delta);
            ASSERT_TRUE(std::isinf(s.distance));
            ASSERT_NEAR(simd::dot3(s.direction.direction, s.direction.direction), 1.0f, 1e-5f);
            const eval_t e = eval(*env, s.direction.direction);
            ASSERT_TRUE(e.valid);
            // Within 0.01 rad of a pole a float direction holds the angle θ only to a few
            // parts in 10^4 once it has been turned, so the density is compared less tightly there.
            const float sin_theta = std::sin((1 - s.surface.v) * pi);
            const float tolerance = sin_theta > 0.01f ? 1e-4f : 1e-2f;
            ASSERT_NEAR(e.pdf, s.direction.pdf, tolerance * s.direction.pdf) << i;
            // The weight is radiance over pdf, so weight·pdf must give back the evaluated
            // radiance.
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(s.weight[c] * s.direction.pdf, e.radiance[c], 1e-3f * (1 + e.radiance[c])) << i;
            // The hit record faces the sampled direction.
            ASSERT_NEAR(simd::dot3(s.surface.ns, s.direction.direction), -1.0f, 1e-3f);
        }
        EXPECT_GT(valid, 9900);
    }
}

TEST(hdri_environment, density_integrates_to_one_over_the_sphere)
{
    test_env_texture_t tex;
    auto env = make_hdri(tex, {{sp::_inclination_, 25.0f}}, rotation_z(0.4f));
    // Midpoint rule over θ and φ: sin θ is the solid-angle Jacobian, and each cell measures
    // (π/400)(2π/800).
    constexpr int n_theta = 400, n_phi = 800;
    double sum = 0;
    for (int i = 0; i < n_theta; ++i) {
        const float theta = (float(i) + 0.5f) * pi / n_theta;
        for (int j = 0; j < n_phi; ++j) {
            const float phi = (float(j) + 0.5f) * 2 * pi / n_phi;
            sum += double(eval(*env, spherical(theta, phi)).pdf) * std::sin(theta);
        }
    }
    sum *= (pi / n_theta) * (2 * pi / n_phi);
    EXPECT_NEAR(sum, 1.0, 2e-3);
}

TEST(hdri_environment, constant_radiance_gives_irradiance_pi)
{
    test_env_texture_t tex;
    tex.constant = true;
    auto env = make_hdri(tex, {}, math::affine::identity());
    constexpr int n = 200;
    double e = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Cell centres of a 200 × 200 grid stand in for random numbers. With radiance 1 the
            // weight is 1/pdf, so the average of weight·cos θ over the upper hemisphere estimates
            // ∫cos θ dω = π.
            const sample_t s = sample(*env, (float(i) + 0.5f) / n, (float(j) + 0.5f) / n);
            if (s.valid)
                e += double(s.weight.x()) * std::max(0.0f, s.direction.direction.z());
        }
    EXPECT_NEAR(e / (n * n), std::numbers::pi, 0.01 * std::numbers::pi);
}

TEST(hdri_environment, poles_have_no_density)
{
    test_env_texture_t tex;
    auto env = make_hdri(tex, {}, math::affine::identity());
    const eval_t up = eval(*env, float4(0, 0, 1, 0));
    EXPECT_FALSE(up.valid);
    EXPECT_EQ(up.pdf, 0.0f);

    const eval_t side = eval(*env, float4(1, 0, 0, 0));  // uv (0, 0.5), p_uv = 1
    EXPECT_TRUE(side.valid);
    // The solid-angle density is p_uv over 2π²·sin θ; at the equator sin θ = 1, which gives
    // 1/19.739.
    EXPECT_NEAR(side.pdf, 1.0f / 19.73921f, 1e-6f);

    // ξ = 1 maps to v = √1 = 1, the upper pole, where the density is zero; the sample is rejected,
    // yet the distance stays infinite and the weight is zeroed.
    const sample_t top = sample(*env, 0.2f, 1.0f);  // v = 1
    EXPECT_FALSE(top.valid);
    EXPECT_TRUE(std::isinf(top.distance));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(top.weight[c], 0.0f);
}

TEST(hdri_environment, power_record_and_interfaces)
{
    test_env_texture_t tex;
    auto env = make_hdri(tex, {}, math::affine::identity());
    auto face = plexo::iptr<i_environment_t>::query(env, iid_environment);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->get_power(), 0.75f);
    EXPECT_TRUE(plexo::iptr<i_instance_t>::query(env, iid_instance));
    // The environment is expected not to answer the bare unknown-interface id.
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(env, plexo::iid_unknown));
    // Dropping both holders releases the environment.
    env = nullptr;
    face = nullptr;
    EXPECT_EQ(tex.count, 1);  // both texture references released
}

TEST(hdri_environment, texture_queries_get_the_callers_scratch_pool)
{
    // The light queries carry the thread's scratch pool; the texture must see it as the
    // pool of its path context, in lookups, sampling and densities alike.
    test_env_texture_t tex;
    const auto env = make_hdri(tex, {}, rotation_z(0.3f));
    sys::sample_pool pool;
    const float4 x(0, 0, 0, 1);
    const math::vec2f uv(0.4f, 0.6f);
    sample_t s;
    env->sample_emitter({&x, &uv, nullptr, nullptr, &s.surface, &s.direction, &s.distance, &s.weight, &s.is_delta,
                         &s.valid, &pool});
    ASSERT_TRUE(s.valid);
    eval_t e;
    surface_record_t surface;
    env->eval_emitter({&x, &surface, &s.direction.direction, &e.radiance, &e.pdf, &e.valid, &pool});
    ASSERT_TRUE(e.valid);
    ASSERT_GE(tex.pools.size(), 4u);  // sample + lookup, then lookup + pdf
    for (sys::sample_pool* seen : tex.pools)
        EXPECT_EQ(seen, &pool);
}

TEST(null_environment, emits_nothing)
{
    plexo::iptr<i_instance_t> env;
    null_environment_t::create(env, nullptr, make_transform(math::affine::identity()));
    const sample_t s = sample(*env, 0.3f, 0.6f);
    // Sampling yields nothing, while eval reports a valid zero radiance with pdf 0.
    EXPECT_FALSE(s.valid);
    const eval_t e = eval(*env, float4(0, 1, 0, 0));
    EXPECT_TRUE(e.valid);
    EXPECT_EQ(e.pdf, 0.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(e.radiance[c], 0.0f);
    std::vector<emitter_record_t> records;
    fakes::scene scene;  // the environment asks its scene nothing
    scene.add_ref();     // held on the stack: never released to zero
    env->add_emission(scene, records);
    EXPECT_TRUE(records.empty());
    auto face = plexo::iptr<i_environment_t>::query(env, iid_environment);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->get_power(), 0.0f);
}
