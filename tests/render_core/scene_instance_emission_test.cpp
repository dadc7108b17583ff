// The light-sampling queries of a shape instance: next-event samples towards a point and
// the density of a hit, emitted rays and their densities, for emitting spheres and quads
// placed by rotated and scaled transforms, against closed-form irradiance and flux.
#include "mesh_fixtures.h"

#include "base/material.h"
#include "lights/emitter_record.h"
#include "math/rotation.h"
#include "math/transform.h"
#include "sys/memory_pool.h"
#include "scene/shape_group.h"
#include "scene/shape_instance.h"
#include "shapes/sphere.h"
#include "surface/hemi_emission.h"
#include "surface/null_displacement.h"
#include "surface/null_emission.h"
#include "bsdf/surface_queries.h"
#include "textures/color.h"
#include "support/ref_counted.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace mesh_fixtures;
using simd::float4;

namespace {

// Kept in double so the closed forms below are computed in double precision.
constexpr double pi = std::numbers::pi;

plexo::iptr<i_surface_emission_t> as_emission(const plexo::iptr<i_param_t>& p)
{
    return plexo::iptr<i_surface_emission_t>::query(p, iid_surface_emission);
}

plexo::iptr<i_param_t> constant(const float4& c)
{
    plexo::iptr<i_param_t> t;
    color_t::create(t, c);
    return t;
}

// Uniform emission of radiance L in every direction, through the hemispherical emitter
// with a constant power texture.
plexo::iptr<i_surface_emission_t> uniform_emission(float l)
{
    // Four constant textures: only the second carries l, the others are 1, 1 and 0.1, and the
    // tests below expect the resulting radiance to be l in every direction, as the closed forms
    // assume.
    return as_emission(hemi_emission_t::create(plexo::iptr<i_2d_spectrum_t>::query(constant(float4(1.0f)), iid_2d_spectrum),
                                               plexo::iptr<i_surface_spectrum_t>::query(constant(float4(l)), iid_surface_spectrum),
                                               plexo::iptr<i_surface_numeric_t>::query(constant(float4(1.0f)), iid_surface_numeric),
                                               plexo::iptr<i_surface_numeric_t>::query(constant(float4(0.1f)), iid_surface_numeric)));
}

plexo::iptr<i_material_t> emitting(const plexo::iptr<i_surface_emission_t>& front,
                                   const plexo::iptr<i_surface_emission_t>& back)
{
    plexo::iptr<i_material_t> m;
    // front and back go in the last two slots; the other four are left empty.
    material_t::create(m, {}, {}, {}, {}, front, back);
    return m;
}

plexo::iptr<i_vertex_displacement_t> no_displacement()
{
    return plexo::iptr<i_vertex_displacement_t>::query(null_displacement_t::create(), iid_vertex_displacement);
}

plexo::iptr<i_shape_t> unit_sphere()
{
    plexo::any_map params{{scenix::params::_radius_, boost::any(1.0f)}};
    plexo::iptr<i_shape_t> shape;
    sphere_t::create(shape, scenix::create_sphere(plexo::make_uany_map(params)), {}, no_displacement(), 1.0f);
    return shape;
}

// The square [−1, 1]² in the plane z = 0, front side +z, as two triangles.
plexo::iptr<i_shape_t> unit_quad()
{
    mesh_arrays a;
    // Both triangles wind counterclockwise seen from +z and each has area 2; primitive 0 is the
    // half below the diagonal y = x, which holds (0.2, 0.1), for example.
    a.positions = {vec3fa(-1, -1, 0), vec3fa(1, -1, 0), vec3fa(1, 1, 0), vec3fa(-1, 1, 0)};
    a.indices = {0, 1, 2, 0, 2, 3};
    return make_mesh(a, primitive_params(scenix::params::_triangle_), 1.0f, no_displacement());
}

// x ↦ R·(s·x) + t, R the rotation by `angle` about `axis`.
math::affine placement(float s, const float4& axis, float angle, const float4& t)
{
    const math::matrix3 r = math::rotation_matrix(axis, angle);
    // The three axes of r are scaled by s, and t gets w = 1 so callers pass their offsets with w =
    // 0; with a uniform s the order of scaling and rotation does not matter.
    return {r.x * s, r.y * s, r.z * s, t + float4(0, 0, 0, 1)};
}

plexo::iptr<i_instance_t> instance_of(const plexo::iptr<i_shape_t>& shape, const math::affine& m,
                                      const plexo::iptr<i_material_t>& material)
{
    plexo::iptr<i_shape_group_t> group;
    shape_group_t::create(group, {shape});
    plexo::iptr<i_transform_t> transform;
    transform_t::create(transform, {m});
    plexo::iptr<i_instance_t> instance;
    // A single-shape group with one transform; shape index 0 is the only one the instance holds,
    // so any other index has no shape.
    shape_instance_t::create(instance, {}, group, transform, {material}, {0});
    return instance;
}

// The irradiance at the origin (receiver normal `n`) from next-event samples of every
// primitive of shape 0, on an n×n stratified grid each. Every valid sample's density is
// checked against the density eval_emitter reports for the point it hit.
struct irradiance_estimate {
    double irradiance = 0;
    int valid = 0, samples = 0;
    double worst_pdf_mismatch = 0, worst_radiance_mismatch = 0;
};

irradiance_estimate estimate_irradiance(i_instance_t& instance, const float4& n, std::uint32_t primitives,
                                        std::uint32_t side_bit = 0, int grid = 400)
{
    sys::sample_pool pool;
    irradiance_estimate r;
    const float4 origin(0, 0, 0, 1);
    const std::int32_t shape = 0;
    // Each primitive is sampled on its own grid and its average added, so each weight is read as
    // radiance over the density of a point on that primitive.
    for (std::uint32_t prim = 0; prim < primitives; ++prim) {
        // side_bit is ORed into the primitive index, so passing back_face_bit asks for the back
        // side of the same primitive.
        const std::uint32_t key = prim | side_bit;
        double sum = 0;
        for (int i = 0; i < grid; ++i)
            for (int j = 0; j < grid; ++j) {
                // Cell centres, so grid 400 gives 160000 samples per primitive, none on a cell
                // edge.
                const math::vec2f uv{(float(i) + 0.5f) / float(grid), (float(j) + 0.5f) / float(grid)};
                surface_record_t surface;
                direction_pdf_t direction;
                float distance = 0;
                float4 weight;
                // is_delta starts true so the EXPECT_FALSE below only passes if sample_emitter
                // clears it.
                bool is_delta = true, valid = false;
                instance.sample_emitter({&origin, &uv, &shape, &key, &surface, &direction, &distance, &weight,
                                         &is_delta, &valid, &pool});
                ++r.samples;
                // An invalid sample still counts in samples and in the grid² divisor, so it adds
                // zero irradiance, as a point on the far side of a sphere should.
                if (!valid)
                    continue;
                ++r.valid;
                EXPECT_FALSE(is_delta);
                // Channel y only, since every emission here is grey; the receiver cosine is
                // clamped at zero.
                sum += double(weight.y()) * std::max(0.0, double(simd::dot3(direction.direction, n)));

                // Only about one cell in 97 (some 1650 of 160000) is also evaluated, spread across
                // the grid by the flat index.
                if ((i * grid + j) % 97 == 0) {
                    float4 radiance;
                    float pdf = 0;
                    bool eval_valid = false;
                    instance.eval_emitter({&origin, &surface, &direction.direction, &radiance, &pdf, &eval_valid, &pool});
                    EXPECT_TRUE(eval_valid);
                    // Relative mismatch: 0 when eval_emitter reports exactly the sample's density.
                    r.worst_pdf_mismatch = std::max(r.worst_pdf_mismatch, std::abs(double(pdf) / direction.pdf - 1.0));
                    // The weight is radiance over density, so weight times density should give
                    // back the radiance eval_emitter sees.
                    const double expected = double(weight.y()) * direction.pdf;
                    r.worst_radiance_mismatch =
                        std::max(r.worst_radiance_mismatch, std::abs(double(radiance.y()) - expected) / expected);
                }
            }
        r.irradiance += sum / double(grid * grid);
    }
    return r;
}

// Irradiance from a uniformly bright rectangle of half sides a, b at height h, on its
// axis, facing it: four corner view factors (Hottel's crossed form).
double rectangle_irradiance(double l, double a, double b, double h)
{
    const double x = a / h, y = b / h;
    const double sx = std::sqrt(1 + x * x), sy = std::sqrt(1 + y * y);
    // With a = b = h, x = y = 1 and sx = √2, giving 4L/√2·atan(1/√2) ≈ 1.741·L; as a and b grow
    // the bracket tends to π/2 and E to π·L, the infinite plane.
    return 2 * l * (x / sx * std::atan(y / sx) + y / sy * std::atan(x / sy));
}

// Emits a fixed radiance and remembers the point and direction it was last asked about.
class probe_emission_t final : public test_support::ref_counted<i_surface_emission_t> {
public:
    explicit probe_emission_t(float l) : m_l(l) {}
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_surface_emission)
            return plexo::answer(out, static_cast<i_surface_emission_t*>(this));
        return false;
    }
    // The power decides how often each side is chosen, e.g. 1 against 2 gives the front one third
    // of the samples.
    float power() override { return m_l; }
    // Records where and for which direction it was asked, so a test can compare them with the
    // instance's sample; point and direction hold nothing useful before the first call.
    void emit(emission_query_t& q) override
    {
        point = q.hit->p;
        direction = *q.direction;
        *q.radiance = rgb_spec(m_l);
    }

    float4 point, direction;

private:
    float m_l;
};

float distance_between(const float4& a, const float4& b)
{
    // dot3 ignores w, so a point with w = 1 and a centre passed with w = 0 still compare by
    // position.
    const float4 d = a - b;
    return std::sqrt(simd::dot3(d, d));
}

} // namespace

TEST(instance_emission, sphere_lamps_give_the_closed_form_irradiance)
{
    // E = π·L·(R/d)² at distance d from the centre of a sphere of radius R, facing it.
    const float l = 3.0f;
    struct row {
        const char* name;
        float scale;  // the world radius of the unit sphere
        float4 centre;
    };
    const row rows[] = {
        {"unit sphere", 1.0f, float4(0, 0, 4, 0)},
        {"shrunk and moved off axis", 0.5f, float4(1, -2, 2, 0)},
        {"enlarged and rotated", 2.5f, float4(-6, 3, 5, 0)},
    };
    // For example, the unit sphere at d = 4 gives π·3/16 ≈ 0.589; a sphere looks the same after
    // any rotation, so the turn by 0.9 about (1, 2, 3) should leave E unchanged.
    for (const row& r : rows) {
        auto instance = instance_of(unit_sphere(), placement(r.scale, float4(1, 2, 3, 0), 0.9f, r.centre),
                                    emitting(uniform_emission(l), uniform_emission(l)));
        const float d = std::sqrt(simd::dot3(r.centre, r.centre));
        // The receiver normal points straight at the sphere's centre, the case the closed form
        // covers.
        const float4 n = r.centre * (1.0f / d);
        const irradiance_estimate e = estimate_irradiance(*instance, n, 1);
        const double expected = pi * l * double(r.scale / d) * double(r.scale / d);
        EXPECT_NEAR(e.irradiance / expected, 1.0, 0.01) << r.name;
        EXPECT_GT(e.valid, e.samples / 4) << r.name << ": about half the sphere faces the point";
        EXPECT_LT(e.valid, e.samples * 3 / 4) << r.name;
        EXPECT_LT(e.worst_pdf_mismatch, 1e-4) << r.name << ": eval's density is the sample's";
        EXPECT_LT(e.worst_radiance_mismatch, 1e-4) << r.name;
    }
}

TEST(instance_emission, quad_lamps_give_the_closed_form_irradiance)
{
    const float l = 2.0f;
    struct row {
        const char* name;
        float scale, height;
        float4 axis;
        float angle;
    };
    // Each placement turns the quad's front (+z) down towards the origin.
    const row rows[] = {
        {"turned over", 1.0f, 1.0f, float4(1, 0, 0, 0), float(pi)},
        {"scaled up, far", 3.0f, 4.0f, float4(0, 1, 0, 0), float(pi)},
        {"scaled down, near, turned in plane", 0.25f, 0.3f, simd::normalize3(float4(1, 1, 0, 0)), float(pi)},
    };
    // A half-turn about x or y, or about the diagonal (1, 1, 0)/√2 which also swaps x and y, maps
    // +z to −z; scale is the half side, since the unit quad spans [−1, 1].
    for (const row& r : rows) {
        auto instance = instance_of(unit_quad(), placement(r.scale, r.axis, r.angle, float4(0, 0, r.height, 0)),
                                    emitting(uniform_emission(l), as_emission(null_emission_t::create())));
        // Both triangles, with the receiver facing up at the quad above it.
        const irradiance_estimate e = estimate_irradiance(*instance, float4(0, 0, 1, 0), 2);
        // For example, the first row (a = b = h = 1, L = 2) expects about 3.48.
        const double expected = rectangle_irradiance(l, r.scale, r.scale, r.height);
        EXPECT_NEAR(e.irradiance / expected, 1.0, 0.01) << r.name;
        EXPECT_EQ(e.valid, e.samples) << r.name << ": every point of the front faces the origin";
        EXPECT_LT(e.worst_pdf_mismatch, 1e-4) << r.name;
        EXPECT_LT(e.worst_radiance_mismatch, 1e-4) << r.name;
    }
}

TEST(instance_emission, a_side_facing_away_reports_no_sample)
{
    // The quad's front faces up, away from the origin below it.
    const auto up = placement(1.0f, float4(0, 0, 1, 0), 0.0f, float4(0, 0, 1, 0));
    // With no rotation the front still faces +z at height 1, away from the origin below, so a
    // 20×20 grid suffices to show that no sample is valid.
    auto front_only = instance_of(unit_quad(), up, emitting(uniform_emission(1.0f), as_emission(null_emission_t::create())));
    EXPECT_EQ(estimate_irradiance(*front_only, float4(0, 0, 1, 0), 2, 0, 20).valid, 0);

    // Its back side, asked for by the primitive's back bit, does face the origin, and
    // shines with the back emission.
    auto two_sided = instance_of(unit_quad(), up, emitting(uniform_emission(1.0f), uniform_emission(5.0f)));
    // Back power 5, so the expected value is the front-facing closed form with L = 5.
    const irradiance_estimate back = estimate_irradiance(*two_sided, float4(0, 0, 1, 0), 2, back_face_bit);
    EXPECT_EQ(back.valid, back.samples);
    EXPECT_NEAR(back.irradiance / rectangle_irradiance(5.0, 1.0, 1.0, 1.0), 1.0, 0.01);
    EXPECT_LT(back.worst_radiance_mismatch, 1e-4) << "a hit from below sees the back emission";
    // Without the bit the same two-sided quad still reports nothing: only the front side is asked
    // for, and it faces away.
    EXPECT_EQ(estimate_irradiance(*two_sided, float4(0, 0, 1, 0), 2, 0, 20).valid, 0);
}

TEST(instance_emission, missing_shape_or_material_reports_no_sample)
{
    sys::sample_pool pool;
    auto no_material = instance_of(unit_sphere(), math::affine::identity(), nullptr);
    auto lamp = instance_of(unit_sphere(), math::affine::identity(), emitting(uniform_emission(1.0f), uniform_emission(1.0f)));
    const float4 origin(0, 0, 5, 1);
    const math::vec2f uv{0.5f, 0.1f};
    // No material on a valid shape, then shape indices 1 and −1, beyond the single shape of the
    // group.
    for (const auto& [instance, shape] : {std::pair{no_material, 0}, std::pair{lamp, 1}, std::pair{lamp, -1}}) {
        surface_record_t surface;
        direction_pdf_t direction;
        float distance = 0;
        // weight and valid start at values a failed call must overwrite, so the checks show that
        // failure writes valid false and a zero weight.
        float4 weight(1.0f);
        bool is_delta = false, valid = true;
        const std::uint32_t prim = 0;
        instance->sample_emitter({&origin, &uv, &shape, &prim, &surface, &direction, &distance, &weight, &is_delta,
                                  &valid, &pool});
        EXPECT_FALSE(valid) << shape;
        EXPECT_EQ(weight.y(), 0.0f) << shape;
    }
}

TEST(instance_emission, emitted_rays_carry_the_flux_and_match_their_densities)
{
    // Flux leaving one side of a uniform emitter: π·L·A. Emitted-ray weights times the
    // cosine at the surface average to it, per side, over the sides that emit.
    const float l = 1.5f;
    struct row {
        const char* name;
        std::function<plexo::iptr<i_shape_t>()> shape;
        math::affine m;
        std::uint32_t primitives;
        double area;
        bool front, back;
    };
    const plexo::iptr<i_surface_emission_t> none = as_emission(null_emission_t::create());
    // Areas: the quad at scale 2 has side 4 and area 16, at scale 0.5 area 1; the sphere of radius
    // 1.5 has 4π·2.25 = 9π ≈ 28.3.
    const row rows[] = {
        {"two-sided quad, scaled", unit_quad, placement(2.0f, float4(1, 0, 0, 0), 0.3f, float4(0, 1, 0, 0)), 2, 16.0,
         true, true},
        {"front-only quad", unit_quad, placement(1.0f, float4(0, 0, 1, 0), 0.0f, float4(0.0f)), 2, 4.0, true, false},
        {"back-only quad", unit_quad, placement(0.5f, float4(0, 1, 0, 0), 1.0f, float4(0.0f)), 2, 1.0, false, true},
        {"sphere, outside only", unit_sphere, placement(1.5f, float4(0, 0, 1, 0), 0.0f, float4(3, 0, 0, 0)), 1,
         4 * pi * 2.25, true, false},
    };
    for (const row& r : rows) {
        auto instance = instance_of(r.shape(), r.m, emitting(r.front ? uniform_emission(l) : none,
                                                             r.back ? uniform_emission(l) : none));
        sys::sample_pool pool;
        const int grid = 64;
        double flux = 0;
        int front_samples = 0, back_samples = 0, valid_samples = 0;
        double worst_mismatch = 0;
        for (std::uint32_t prim = 0; prim < r.primitives; ++prim) {
            const std::int32_t shape = 0;
            double sum = 0;
            for (int i = 0; i < grid; ++i)
                for (int j = 0; j < grid; ++j)
                    for (int k = 0; k < 16; ++k) {
                        const math::vec2f position_uv{(float(i) + 0.5f) / grid, (float(j) + 0.5f) / grid};
                        // Sixteen directions per position: k % 4 picks the column and k / 4 the
                        // row, so k = 5 gives (1.37/4, 1.61/4) = (0.3425, 0.4025).
                        const math::vec2f direction_uv{(float(k % 4) + 0.37f) / 4, (float(k / 4) + 0.61f) / 4};
                        surface_record_t surface;
                        direction_pdf_t direction;
                        float area_pdf = 0;
                        float4 weight;
                        bool valid = false;
                        instance->sample_emission({&position_uv, &direction_uv, &surface, &direction, &area_pdf,
                                                   &weight, &valid, &pool, &shape, &prim});
                        if (!valid)
                            continue;
                        ++valid_samples;
                        // The side a ray leaves is read from its cosine with the geometric normal:
                        // positive is the front.
                        const double c = simd::dot3(direction.direction, surface.ng);
                        (c > 0 ? front_samples : back_samples)++;
                        // Weight times |cos| at the emitter is what averages to the flux of that
                        // primitive.
                        sum += double(weight.y()) * std::abs(c);

                        float eval_area = 0, eval_direction = 0;
                        float4 radiance;
                        bool eval_valid = false;
                        instance->eval_emission({&surface, &direction.direction, &eval_area, &eval_direction,
                                                 &eval_valid, &pool, &radiance});
                        EXPECT_TRUE(eval_valid);
                        // One worst value covers the area density, the direction density and the
                        // radiance, which should equal l for any side that is sampled.
                        worst_mismatch = std::max({worst_mismatch, std::abs(double(eval_area) / area_pdf - 1),
                                                   std::abs(double(eval_direction) / direction.pdf - 1),
                                                   std::abs(double(radiance.y()) / l - 1)});
                    }
            // Averaged per primitive over grid²·16 = 65536 samples, then summed over primitives.
            flux += sum / double(grid * grid * 16);
        }
        const int sides = int(r.front) + int(r.back);
        // For example, the two-sided quad expects 2·π·1.5·16 = 48π ≈ 150.8.
        EXPECT_NEAR(flux / (sides * pi * l * r.area), 1.0, 0.01) << r.name;
        // Every sample must be valid, so with one side dark, rays are only drawn from the lit
        // side.
        EXPECT_EQ(valid_samples, int(r.primitives) * grid * grid * 16) << r.name;
        EXPECT_EQ(front_samples > 0, r.front) << r.name;
        EXPECT_EQ(back_samples > 0, r.back) << r.name;
        EXPECT_LT(worst_mismatch, 1e-4) << r.name;
    }
}

TEST(instance_emission, emitted_direction_density_by_side)
{
    // Front power 1, back power 3: the back is chosen three times as often.
    sys::sample_pool pool;
    auto instance = instance_of(unit_quad(), math::affine::identity(), emitting(uniform_emission(1.0f), uniform_emission(3.0f)));
    surface_record_t surface;
    // A hand-made hit at (0.2, 0.1), inside primitive 0, with the frame of the unrotated quad.
    surface.p = float4(0.2f, 0.1f, 0, 1);
    surface.ng = surface.ns = float4(0, 0, 1, 0);
    surface.s = float4(1, 0, 0, 0);
    surface.t = float4(0, 1, 0, 0);
    struct row {
        float4 direction;
        float pdf, radiance;
    };
    const float c = 0.6f;
    // The direction density is the cosine density c/π times the chance of the side: 0.6/π·0.25 ≈
    // 0.0477 for the front and 0.6/π·0.75 ≈ 0.1432 for the back.
    const row rows[] = {
        {float4(0.8f, 0, c, 0), c / float(pi) * 0.25f, 1.0f},
        {float4(0, -0.8f, -c, 0), c / float(pi) * 0.75f, 3.0f},
        {float4(1, 0, 0, 0), 0.0f, 3.0f},  // in the plane: counted as the back, density 0
    };
    for (const row& r : rows) {
        // direction_pdf starts at −1 so the grazing row's expected 0 has to be written.
        float area = 0, direction_pdf = -1;
        float4 radiance;
        bool valid = false;
        instance->eval_emission({&surface, &r.direction, &area, &direction_pdf, &valid, &pool, &radiance});
        EXPECT_TRUE(valid);
        EXPECT_NEAR(area, 0.5f, 1e-6f) << "primitive 0, a triangle of area 2";
        EXPECT_NEAR(direction_pdf, r.pdf, 1e-6f);
        EXPECT_NEAR(radiance.y(), r.radiance, 1e-6f);
    }
}

TEST(instance_emission, emission_is_asked_at_the_world_point_for_the_leaving_direction)
{
    sys::sample_pool pool;
    // Raw pointers are kept to read the probes' recorded point and direction; the iptrs below hold
    // them for the rest of the test.
    auto* front = new probe_emission_t(1.0f);
    auto* back = new probe_emission_t(2.0f);
    const plexo::iptr<i_surface_emission_t> front_ptr(front), back_ptr(back);
    // World radius 2 around (0, 0, 5): the origin lies 3 below the lowest point.
    auto instance = instance_of(unit_sphere(), placement(2.0f, float4(0, 1, 0, 0), 0.4f, float4(0, 0, 5, 0)),
                                emitting(front_ptr, back_ptr));
    const float4 origin(0, 0, 0, 1);
    const std::int32_t shape = 0;
    const std::uint32_t prim = 0;

    // Next-event sample: the point on the world sphere, the direction back to the origin.
    const math::vec2f uv{0.3f, 0.8f};  // a point on the lower half, facing the origin
    surface_record_t surface;
    direction_pdf_t direction;
    float distance = 0;
    float4 weight;
    bool is_delta = false, valid = false;
    instance->sample_emitter({&origin, &uv, &shape, &prim, &surface, &direction, &distance, &weight, &is_delta,
                              &valid, &pool});
    ASSERT_TRUE(valid);
    EXPECT_NEAR(distance_between(front->point, float4(0, 0, 5, 0)), 2.0f, 1e-5f) << "on the world sphere";
    EXPECT_NEAR(distance_between(front->point, surface.p), 0.0f, 1e-6f);
    // The emission is asked for the leaving direction, the reverse of the sampled direction from
    // the origin to the light.
    EXPECT_NEAR(distance_between(front->direction, -direction.direction), 0.0f, 1e-6f);
    EXPECT_NEAR(distance, distance_between(surface.p, origin), 1e-5f);
    EXPECT_EQ(surface.geom_id, 0u);
    EXPECT_EQ(surface.instance, instance.get());

    // The same point hit along that direction.
    float4 radiance;
    float pdf = 0;
    // valid is reused; the front emission is asked again for the same leaving direction.
    instance->eval_emitter({&origin, &surface, &direction.direction, &radiance, &pdf, &valid, &pool});
    EXPECT_NEAR(distance_between(front->direction, -direction.direction), 0.0f, 1e-6f);
    EXPECT_EQ(radiance.y(), 1.0f);
    // From inside the sphere the back emission answers.
    const float4 inward = -direction.direction;
    // A ray along inward reaches the point from inside, so the back probe is asked with the
    // sampled direction itself.
    instance->eval_emitter({&origin, &surface, &inward, &radiance, &pdf, &valid, &pool});
    EXPECT_EQ(radiance.y(), 2.0f);
    EXPECT_NEAR(distance_between(back->direction, direction.direction), 0.0f, 1e-6f);

    // Emitted rays: the emission sees the direction the ray leaves in.
    // Powers 1 and 2: the front takes u₁ below 1/3.
    for (const float u1 : {0.2f, 0.9f}) {
        const math::vec2f position_uv{0.6f, 0.4f}, direction_uv{u1, 0.5f};
        float area_pdf = 0;
        instance->sample_emission({&position_uv, &direction_uv, &surface, &direction, &area_pdf, &weight, &valid,
                                   &pool, &shape, &prim});
        ASSERT_TRUE(valid);
        // u₁ = 0.2 picks the front and u₁ = 0.9 the back.
        probe_emission_t* side = u1 < 1.0f / 3.0f ? front : back;
        EXPECT_NEAR(distance_between(side->direction, direction.direction), 0.0f, 1e-6f) << u1;
        EXPECT_NEAR(distance_between(side->point, surface.p), 0.0f, 1e-6f) << u1;
        // The cosine's sign with the geometric normal must match the side chosen, and u₂ = 0.5
        // gives |cos| = √0.5 ≈ 0.707.
        const float c = simd::dot3(direction.direction, surface.ng);
        EXPECT_EQ(c > 0, side == front) << u1;
        EXPECT_NEAR(std::abs(c), std::sqrt(0.5f), 1e-5f) << "cos θ = √u₂";
    }
}
