/*
 * Checks the base classes of the render core's scene objects through minimal concrete subclasses
 * whose abstract operations do nothing. The tests cover which interface ids each object answers in
 * query_interface and that all interfaces of one object share one reference count, watched through
 * a global destructor counter. They also cover the state an instance keeps and the trivial answers
 * of cameras, filters, media and samplers. Finally they check how an environment turns an escaping
 * ray's direction, at the ray's time, into a surface record with texture coordinates, inward
 * normals and an orthonormal frame.
 */
#include "base/camera.h"
#include "base/environment.h"
#include "base/filter.h"
#include "base/light.h"
#include "base/medium.h"
#include "base/param.h"
#include "base/sampler.h"
#include "base/surface_scattering.h"
#include "base/texture.h"
#include "ids.h"
#include "math/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace VORTA_NS;
using simd::float4;

namespace {

// Single-precision π for building rotations and turning u and v back into angles.
constexpr float pi = std::numbers::pi_v<float>;

// Every test_* destructor increments this counter, so a test can tell exactly when the last
// reference to an object dropped; InterfacesOfOneObjectShareOneCount zeroes it before it starts
// counting.
int g_destroyed = 0;

// Minimal concrete classes over each base: the abstract operations do nothing.
struct test_param final : param_t {
    ~test_param() override { ++g_destroyed; }
};

struct test_medium final : medium_t {
    // Passes 7 as the medium's precedence; InstanceStateAndTrivialAnswers reads it back through
    // get_precedence.
    test_medium() : medium_t(7) {}
    ~test_medium() override { ++g_destroyed; }
    float ior(const path_context_t&) override { return 1.5f; }
    i_phase* sample(medium_sample_query_t&) override { return nullptr; }
    void transmittance(medium_transmittance_query_t&) override {}
};

struct test_texture final : texture_t {
    ~test_texture() override { ++g_destroyed; }
    void lookup(const tex2d_query_t&) override {}
    void lookup_derivatives(const tex2d_ref_query_t&) override {}
    float mean() override { return 0; }
    void lookup_spectrum(const tex2d_ref_query_t&) override {}
    void evaluate_spectrum(const tex_surface_query_t&) override {}
    void evaluate_numeric(const tex_surface_query_t&) override {}
    void evaluate_normal(const tex_surface_query_t&) override {}
};

struct test_scattering final : surface_scattering_t {
    ~test_scattering() override { ++g_destroyed; }
    i_bsdf* make_bsdf(const RTCRay&, surface_record_t&, path_context_t&) override { return nullptr; }
    i_bsdf* make_shadow_bsdf(const RTCRay&, surface_record_t&, path_context_t&) override { return nullptr; }
};

struct test_camera final : camera_t {
    // The base receives a null first argument, the caller's parameter map and the transform; the
    // light below is built the same way.
    test_camera(const plexo::any_map& params, const plexo::iptr<i_transform_t>& t) : camera_t(nullptr, params, t) {}
    ~test_camera() override { ++g_destroyed; }
    void update(progress_t, const plexo::iptr<i_scene_t>&, const vorta::math::vec<int, 2>&, float, float) override {}
    bool get_view_matrix(float, double (&)[16]) override { return false; }
    bool get_projection_matrix(float, double, double, double (&)[16]) override { return false; }
    void set_params(const plexo::any_map&) override {}
};

struct test_light final : light_t {
    test_light(const plexo::any_map& params, const plexo::iptr<i_transform_t>& t) : light_t(nullptr, params, t) {}
    ~test_light() override { ++g_destroyed; }
    void add_emission(i_scene_t&, std::vector<emitter_record_t>&) override {}
    void sample_emitter(const light_sample_query_t&) override {}
    void eval_emitter(const light_eval_query_t&) override {}
    void sample_emission(const emission_sample_query_t&) override {}
    void eval_emission(const emission_pdf_query_t&) override {}
};

struct test_environment final : environment_t {
    // The environment base takes a null first argument and an empty parameter map, so only the
    // transform varies between tests.
    explicit test_environment(const plexo::iptr<i_transform_t>& t) : environment_t(nullptr, {}, t) {}
    ~test_environment() override { ++g_destroyed; }
    float get_power() override { return 2.5f; }
    void add_emission(i_scene_t&, std::vector<emitter_record_t>&) override {}
    void sample_emitter(const light_sample_query_t&) override {}
    void eval_emitter(const light_eval_query_t&) override {}
    void sample_emission(const emission_sample_query_t&) override {}
    void eval_emission(const emission_pdf_query_t&) override {}
};

struct test_filter final : filter_t {
    // Radius 2 is handed to the base, and the test reads it back unchanged through get_radius.
    test_filter() : filter_t(2.0f) {}
    ~test_filter() override { ++g_destroyed; }
    float evaluate(const math::vec2f&) override { return 1; }
};

struct test_sampler final : sampler_t {
    ~test_sampler() override { ++g_destroyed; }
    plexo::iptr<i_sampler_t> clone(int) override { return {}; }
    std::uint64_t request_1d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_2d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_3d_array(std::uint64_t) override { return 0; }
    float get_1d() override { return 0; }
    math::vec2f get_2d() override { return {}; }
    math::vec4f get_3d() override { return {}; }
    const math::vec2f* get_filter_offsets() override { return nullptr; }
    const math::vec2f* get_lens_samples() override { return nullptr; }
    const float* get_time_samples() override { return nullptr; }
    const float* get_1d_array(std::uint64_t) override { return nullptr; }
    const math::vec2f* get_2d_array(std::uint64_t) override { return nullptr; }
    const math::vec4f* get_3d_array(std::uint64_t) override { return nullptr; }
};

// The four float4 are the turned x axis, the turned y axis, the unchanged z axis and the
// translation t (w = 1). For a = π/2 the x axis becomes (0, 1, 0) and the y axis becomes (−1, 0,
// 0); the escape test relies on this when it maps world +y to local +x.
math::affine rotation_z(float a, float4 t = float4(0, 0, 0, 1))
{
    const float c = std::cos(a), s = std::sin(a);
    return {float4(c, s, 0, 0), float4(-s, c, 0, 0), float4(0, 0, 1, 0), t};
}

// Each affine is one time sample. One sample gives a fixed transform; with two, the escape test
// expects the first at ray time 0 and the last at ray time 1.
plexo::iptr<i_transform_t> make_transform(const std::vector<math::affine>& samples)
{
    plexo::iptr<i_transform_t> t;
    transform_t::create(t, samples);
    return t;
}

// A transform with a single identity sample, used wherever the placement does not matter.
plexo::iptr<i_transform_t> identity() { return make_transform({math::affine::identity()}); }

// Asks `object` for `iid` through a pre-filled out pointer (which must be released
// whatever the outcome) and returns what came back.
void* ask(plexo::i_unknown_t* object, const plexo::guid_t& iid, plexo::i_unknown_t* stale)
{
    // The out pointer starts out holding an extra reference to stale, and query_interface is
    // expected to drop it whatever the result. The final add_ref check in QueryInterfaceTable sees
    // a leak or a double release as a wrong count.
    stale->add_ref();
    void* out = stale;
    const bool ok = object->query_interface(iid, &out);
    // A refusal must also clear the out pointer rather than leave stale in it, so success and a
    // non-null result must agree.
    EXPECT_EQ(ok, out != nullptr);
    // A successful query adds a reference to the target, so it is dropped at once; the caller
    // compares only the address.
    if (out)
        static_cast<plexo::i_unknown_t*>(out)->release();
    return out;
}

} // namespace

TEST(BaseObjects, QueryInterfaceTable)
{
    // Texture, camera, light and environment are kept as raw pointers too, so each expected answer
    // can be formed with a static_cast to the exact sub-object the query should return.
    auto param = plexo::iptr<i_param_t>(new test_param);
    auto medium = plexo::iptr<i_param_t>(new test_medium);
    auto* tex = new test_texture;
    auto texture = plexo::iptr<i_param_t>(tex);
    auto scattering = plexo::iptr<i_surface_scattering_t>(new test_scattering);
    auto* cam = new test_camera({}, identity());
    auto camera = plexo::iptr<i_camera_t>(cam);
    auto* lt = new test_light({}, identity());
    auto light = plexo::iptr<i_instance_t>(lt);
    auto* env = new test_environment(identity());
    auto environment = plexo::iptr<i_instance_t>(env);
    auto filter = plexo::iptr<i_filter_t>(new test_filter);
    auto sampler = plexo::iptr<i_sampler_t>(new test_sampler);
    // A separate object whose only role is to pre-fill every out pointer, so its reference count
    // shows whether each query released it.
    auto stale = plexo::iptr<i_param_t>(new test_param);

    struct row_t {
        const char* what;
        plexo::i_unknown_t* object;
        // Held by reference to the global guid objects, which outlive the table.
        const plexo::guid_t& iid;
        // The address the query should return, compared as void*.
        void* expected;  // null: refused
    };
    // medium holds an i_param_t pointer, so it is cast down to test_medium through param_t to
    // reach the i_medium_t base, whose address can differ from the param pointer.
    auto* med = static_cast<test_medium*>(static_cast<param_t*>(medium.get()));
    // Objects with several interfaces are expected to return a different sub-object address for
    // each id. The light, environment and sampler rows expect iid_unknown to be refused, while the
    // other objects answer it with their first interface.
    const row_t rows[] = {
        {"param unknown", param.get(), plexo::iid_unknown, param.get()},
        {"param i_param", param.get(), iid_param, param.get()},
        {"param i_medium", param.get(), iid_medium, nullptr},
        {"medium unknown", medium.get(), plexo::iid_unknown, medium.get()},
        {"medium i_param", medium.get(), iid_param, medium.get()},
        {"medium i_medium", medium.get(), iid_medium, static_cast<i_medium_t*>(med)},
        {"medium i_texture", medium.get(), iid_2d_numeric, nullptr},
        {"texture unknown", texture.get(), plexo::iid_unknown, static_cast<i_param_t*>(tex)},
        {"texture i_param", texture.get(), iid_param, static_cast<i_param_t*>(tex)},
        {"texture 2d numeric", texture.get(), iid_2d_numeric, static_cast<i_2d_numeric_t*>(tex)},
        {"texture 2d spectrum", texture.get(), iid_2d_spectrum, static_cast<i_2d_spectrum_t*>(tex)},
        {"texture surface spectrum", texture.get(), iid_surface_spectrum, static_cast<i_surface_spectrum_t*>(tex)},
        {"texture surface numeric", texture.get(), iid_surface_numeric, static_cast<i_surface_numeric_t*>(tex)},
        {"texture surface normal", texture.get(), iid_surface_normal, static_cast<i_surface_normal_t*>(tex)},
        {"texture 2d samplable", texture.get(), iid_2d_samplable, nullptr},
        {"scattering unknown", scattering.get(), plexo::iid_unknown, scattering.get()},
        {"scattering own", scattering.get(), iid_surface_scattering, scattering.get()},
        {"scattering material", scattering.get(), iid_material, nullptr},
        {"camera unknown", camera.get(), plexo::iid_unknown, static_cast<i_camera_t*>(cam)},
        {"camera i_camera", camera.get(), iid_camera, static_cast<i_camera_t*>(cam)},
        {"camera i_instance", camera.get(), iid_instance, static_cast<i_instance_t*>(cam)},
        {"camera i_environment", camera.get(), iid_environment, nullptr},
        {"light unknown", light.get(), plexo::iid_unknown, nullptr},
        {"light i_instance", light.get(), iid_instance, static_cast<i_instance_t*>(lt)},
        {"light i_environment", light.get(), iid_environment, nullptr},
        {"environment unknown", environment.get(), plexo::iid_unknown, nullptr},
        {"environment i_instance", environment.get(), iid_instance, static_cast<i_instance_t*>(env)},
        {"environment i_environment", environment.get(), iid_environment, static_cast<i_environment_t*>(env)},
        {"filter unknown", filter.get(), plexo::iid_unknown, filter.get()},
        {"filter own", filter.get(), iid_filter, filter.get()},
        {"filter sampler", filter.get(), iid_sampler, nullptr},
        {"sampler unknown", sampler.get(), plexo::iid_unknown, nullptr},
        {"sampler own", sampler.get(), iid_sampler, sampler.get()},
        {"sampler filter", sampler.get(), iid_filter, nullptr},
    };
    // SCOPED_TRACE tags any failure with the row's name, since the table runs through one
    // assertion.
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ask(r.object, r.iid, stale.get()), r.expected);
    }

    // Every out pointer was given a reference of `stale` and each one was released.
    EXPECT_EQ(stale->add_ref(), 2);
    // Gives back the reference the probing add_ref just took.
    stale->release();

    // The five texture interfaces are distinct sub-objects of one object.
    std::vector<void*> subs = {static_cast<i_param_t*>(tex), static_cast<i_2d_numeric_t*>(tex),
                               static_cast<i_2d_spectrum_t*>(tex), static_cast<i_surface_spectrum_t*>(tex),
                               static_cast<i_surface_numeric_t*>(tex), static_cast<i_surface_normal_t*>(tex)};
    // Compares every pair of the six addresses (i_param plus five texture interfaces), so no two
    // casts may land on the same base.
    for (std::size_t i = 0; i < subs.size(); ++i)
        for (std::size_t j = i + 1; j < subs.size(); ++j)
            EXPECT_NE(subs[i], subs[j]);
}

TEST(BaseObjects, InterfacesOfOneObjectShareOneCount)
{
    // Zeroed here because other tests in the program also destroy test objects.
    g_destroyed = 0;
    auto tex = plexo::iptr<i_param_t>(new test_texture);
    auto numeric = plexo::iptr<i_surface_numeric_t>::query(tex, iid_surface_numeric);
    ASSERT_TRUE(numeric);
    // numeric still holds the same object under another interface, so dropping tex must not
    // destroy it.
    tex.reset();
    EXPECT_EQ(g_destroyed, 0);
    auto param = plexo::iptr<i_param_t>::query(numeric, iid_param);
    numeric.reset();
    EXPECT_EQ(g_destroyed, 0);
    param.reset();
    // Only the release of the last interface, whichever one it is, runs the destructor, and
    // exactly once.
    EXPECT_EQ(g_destroyed, 1);

    auto* e = new test_environment(identity());
    // Wrapped as i_environment_t so the query below has to cross to the i_instance_t base.
    auto env = plexo::iptr<i_environment_t>(static_cast<i_environment_t*>(e));
    auto inst = plexo::iptr<i_instance_t>::query(env, iid_instance);
    env.reset();
    EXPECT_EQ(g_destroyed, 1);
    // add_ref returns the new count: 2 means inst alone held the object once env was reset.
    EXPECT_EQ(inst->add_ref(), 2);
    inst->release();
    inst.reset();
    EXPECT_EQ(g_destroyed, 2);

    // The same check for a camera, entered through i_instance_t and queried as i_camera_t; both
    // references must go before the destructor runs.
    auto cam = plexo::iptr<i_instance_t>(static_cast<i_instance_t*>(new test_camera({}, identity())));
    auto as_camera = plexo::iptr<i_camera_t>::query(cam, iid_camera);
    cam.reset();
    as_camera.reset();
    EXPECT_EQ(g_destroyed, 3);
}

TEST(BaseObjects, InstanceStateAndTrivialAnswers)
{
    plexo::any_map params;
    // One entry, so the parameter-count checks below can tell whether set_params replaced the map
    // or merged into it.
    params[plexo::ustring("_on_")] = true;
    auto t = identity();
    auto light = plexo::iptr<i_instance_t>(new test_light(params, t));
    // A freshly built light reports one path node, its single parameter, the very transform object
    // it was given, no object, no materials and no flags.
    EXPECT_EQ(light->get_path_nodes().size(), 1u);
    EXPECT_EQ(light->get_params().size(), 1u);
    EXPECT_EQ(light->get_transform().get(), t.get());
    EXPECT_FALSE(light->get_object());
    EXPECT_TRUE(light->get_materials().empty());
    EXPECT_TRUE(light->get_flags().empty());

    // set_params replaces (no merge); setting the map to itself keeps it.
    plexo::any_map other;
    other[plexo::ustring("_x_")] = 1;
    light->set_params(other);
    EXPECT_EQ(light->get_params().count(plexo::ustring("_on_")), 0u);
    // Passes the light's own map as the source, so a replace that emptied the destination before
    // copying would lose the entry.
    light->set_params(light->get_params());
    EXPECT_EQ(light->get_params().size(), 1u);

    flag_list flags{1, 0, 1};
    light->set_flags(flags);
    EXPECT_EQ(light->get_flags().size(), 3u);
    // The stored flags must start on a 64-byte boundary, whatever the caller's list looked like.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(light->get_flags().data()) % 64, 0u);

    auto t2 = identity();
    light->set_transform(t2);
    EXPECT_EQ(light->get_transform().get(), t2.get());
    // add_ref returning 2 means only t still holds the first transform, so set_transform released
    // the light's reference.
    EXPECT_EQ(t->add_ref(), 2);  // the light let go of the first transform
    t->release();

    // A camera emits nothing and answers every light query as invalid.
    auto cam = plexo::iptr<i_camera_t>(new test_camera({}, t));
    auto inst = plexo::iptr<i_instance_t>::query(cam, iid_instance);
    // Each flag starts as true, so the test sees the camera actively write false into every query.
    bool v1 = true, v2 = true, v3 = true, v4 = true;
    light_sample_query_t q1{};
    q1.valid = &v1;
    light_eval_query_t q2{};
    q2.valid = &v2;
    emission_sample_query_t q3{};
    q3.valid = &v3;
    emission_pdf_query_t q4{};
    q4.valid = &v4;
    inst->sample_emitter(q1);
    inst->eval_emitter(q2);
    inst->sample_emission(q3);
    inst->eval_emission(q4);
    EXPECT_FALSE(v1 || v2 || v3 || v4);
    RTCRay ray{};
    RTCHit hit{};
    surface_record_t rec;
    // A camera is never hit by an escaping ray: escape returns false.
    EXPECT_FALSE(inst->escape(ray, hit, rec));

    // The filter keeps its radius, the medium its precedence, the sampler's
    // notifications do nothing.
    EXPECT_EQ(plexo::iptr<i_filter_t>(new test_filter)->get_radius(), 2.0f);
    auto medium = plexo::iptr<i_param_t>(new test_medium);
    // Reads back the precedence 7 passed in test_medium's constructor.
    EXPECT_EQ(plexo::iptr<i_medium_t>::query(medium, iid_medium)->get_precedence(), 7);
    auto sampler = plexo::iptr<i_sampler_t>(new test_sampler);
    // The sampler notifications run once in the order prepare, start_tile, start_sample,
    // end_sample, end_tile, end_pass; the test only requires that none of them fails.
    sampler->prepare(16, 4);
    sampler->start_tile(0, 16, 0);
    sampler->start_sample();
    sampler->end_sample();
    sampler->end_tile();
    sampler->end_pass();
}

namespace {

// The ray starts at the origin with the given direction and time. prim_id is preset to 9 so a test
// can see escape overwrite it with 0. escape must return false even though it fills the record.
surface_record_t escape_with(i_instance_t& env, float4 d, float time = 0)
{
    RTCRay ray{};
    ray.dir_x = d[0];
    ray.dir_y = d[1];
    ray.dir_z = d[2];
    ray.time = time;
    RTCHit hit{};
    surface_record_t rec;
    rec.prim_id = 9;
    EXPECT_FALSE(env.escape(ray, hit, rec));
    return rec;
}

// Checks only the first three lanes, so the w lane of a point or direction is ignored.
void expect_xyz(const float4& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// The tangent s, bitangent t and shading normal ns must be unit length and pairwise orthogonal,
// each within 1e-5.
void expect_orthonormal_frame(const surface_record_t& r)
{
    EXPECT_NEAR(simd::dot3(r.s, r.s), 1, 1e-5f);
    EXPECT_NEAR(simd::dot3(r.t, r.t), 1, 1e-5f);
    EXPECT_NEAR(simd::dot3(r.ns, r.ns), 1, 1e-5f);
    EXPECT_NEAR(simd::dot3(r.s, r.t), 0, 1e-5f);
    EXPECT_NEAR(simd::dot3(r.s, r.ns), 0, 1e-5f);
    EXPECT_NEAR(simd::dot3(r.t, r.ns), 0, 1e-5f);
}

} // namespace

// With an identity transform, u is the azimuth from +x as a fraction of a turn (+y 0.25, −x 0.5,
// −y 0.75), and v runs from 0 at −z to 1 at +z.
TEST(EnvironmentEscape, TextureCoordinatesOfLocalDirections)
{
    auto* e = new test_environment(identity());
    auto env = plexo::iptr<i_instance_t>(e);
    struct case_t {
        float4 d;
        float u, v;
    };
    // s = √½ makes (s, 0, s) a unit vector 45° above the equator, where v = 0.75.
    const float s = std::sqrt(0.5f);
    const case_t cases[] = {
        {float4(-1, 0, 0, 0), 0.5f, 0.5f},
        {float4(1, 0, 0, 0), 0.0f, 0.5f},
        {float4(0, 1, 0, 0), 0.25f, 0.5f},
        {float4(0, -1, 0, 0), 0.75f, 0.5f},
        {float4(0, 0, 1, 0), 0.0f, 1.0f},
        {float4(0, 0, -1, 0), 0.0f, 0.0f},
        {float4(s, 0, s, 0), 0.0f, 0.75f},
    };
    // The hit point is the direction itself (unit distance from the origin), both normals point
    // back inwards (−d), and the record names the environment, with primitive 0 and no material.
    for (const case_t& k : cases) {
        SCOPED_TRACE(testing::Message() << k.d[0] << "," << k.d[1] << "," << k.d[2]);
        const surface_record_t r = escape_with(*env, k.d);
        EXPECT_NEAR(r.u, k.u, 1e-6f);
        EXPECT_NEAR(r.v, k.v, 1e-6f);
        EXPECT_NEAR(r.uv[0], k.u, 1e-6f);
        EXPECT_NEAR(r.uv[1], k.v, 1e-6f);
        expect_xyz(r.p, k.d[0], k.d[1], k.d[2]);
        expect_xyz(r.ng, -k.d[0], -k.d[1], -k.d[2]);
        expect_xyz(r.ns, -k.d[0], -k.d[1], -k.d[2]);
        expect_orthonormal_frame(r);
        EXPECT_EQ(r.instance, static_cast<i_instance_t*>(e));
        EXPECT_EQ(r.prim_id, 0u);
        EXPECT_EQ(r.material, nullptr);
    }
}

TEST(EnvironmentEscape, DerivativesPointAlongTheAngles)
{
    auto env = plexo::iptr<i_instance_t>(new test_environment(identity()));
    // A direction away from the axes and poles, so neither derivative is degenerate.
    const float4 d = simd::normalize3(float4(0.3f, 0.5f, -0.4f, 0));
    const surface_record_t r = escape_with(*env, d);
    // Moving u by δ turns φ by 2πδ; moving v by δ lowers θ by πδ.
    const float theta = (1 - r.v) * pi, phi = r.u * 2 * pi, h = 1e-3f;
    // Unit direction for polar angle t and azimuth p.
    auto dir = [](float t, float p) { return float4(std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t), 0); };
    // Central difference: a step h in u turns φ by 2πh, so the difference of the two directions is
    // divided by 2h.
    const float4 du = (dir(theta, phi + 2 * pi * h) - dir(theta, phi - 2 * pi * h)) * (0.5f / h);
    // Raising v lowers θ, so the θ − πh direction comes first in the difference.
    const float4 dv = (dir(theta - pi * h, phi) - dir(theta + pi * h, phi)) * (0.5f / h);
    expect_xyz(r.dpdu, du[0], du[1], du[2], 2e-3f);
    expect_xyz(r.dpdv, dv[0], dv[1], dv[2], 2e-3f);
    // The tangent follows -∂p/∂u, the frame is right-handed about the inward normal.
    EXPECT_GT(-simd::dot3(r.s, r.dpdu), 0.99f * std::sqrt(simd::dot3(r.dpdu, r.dpdu)));
    // cross(s, t) equal to ns makes (s, t, ns) right-handed about the inward normal.
    const float4 n = simd::cross3(r.s, r.t);
    expect_xyz(n, r.ns[0], r.ns[1], r.ns[2]);
}

TEST(EnvironmentEscape, FollowsTheTransformAtTheRaysTime)
{
    // Turned a quarter about z and moved: world +y is local +x (u = 0); the point is
    // placed by the transform.
    auto env = plexo::iptr<i_instance_t>(new test_environment(make_transform({rotation_z(pi / 2, float4(5, 0, 0, 1))})));
    // World +y is local +x, so u = 0 and v = 0.5 on the equator.
    const surface_record_t r = escape_with(*env, float4(0, 1, 0, 0));
    // std::remainder maps a u just below 1 to just below 0, so either end of the seam passes.
    EXPECT_NEAR(std::remainder(r.u, 1.0f), 0.0f, 1e-6f);  // u = 0 and u = 1 are one meridian
    EXPECT_NEAR(r.v, 0.5f, 1e-6f);
    // The hit point is the transform's origin (5, 0, 0) plus the unit world direction (0, 1, 0).
    expect_xyz(r.p, 5, 1, 0);
    // The normals are expected in world space: the negated world direction, not the local one.
    expect_xyz(r.ng, 0, -1, 0);
    expect_xyz(r.ns, 0, -1, 0);
    expect_orthonormal_frame(r);

    // Two samples: no turn at shutter open, a half turn at shutter close.
    auto moving = plexo::iptr<i_instance_t>(
        new test_environment(make_transform({math::affine::identity(), rotation_z(pi)})));
    // At time 0 the identity sample applies: world +x is local +x, so u = 0.
    EXPECT_NEAR(std::remainder(escape_with(*moving, float4(1, 0, 0, 0), 0.0f).u, 1.0f), 0.0f, 1e-6f);
    // At time 1 the half turn applies: world +x is local −x, so u = 0.5, and world +y is local −y,
    // so u = 0.75.
    EXPECT_NEAR(escape_with(*moving, float4(1, 0, 0, 0), 1.0f).u, 0.5f, 1e-6f);
    EXPECT_NEAR(escape_with(*moving, float4(0, 1, 0, 0), 1.0f).u, 0.75f, 1e-6f);
}
