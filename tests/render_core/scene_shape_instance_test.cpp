/*
 * Checks shape instances in three ways. Hits under a rotated, unevenly scaled placement are
 * compared with a double-precision brute force, hits are checked to follow the ray time between
 * transform keys, and instances are built straight from a scene cache, outside any scene. The
 * double helpers (dvec, ray_triangle, placement_t) compute the exact answer that the float results
 * must match within tolerance. instance_build_test makes a shape group of one unit cube in SetUp,
 * and its helpers wrap the cache calls, so each test only picks transforms, materials and flags.
 * The last test spreads a material's front and back emission power over the instance's triangles
 * by world-space area.
 */
#include "scene_fixture.h"

#include "base/i_surface_emission.h"
#include "base/material.h"
#include "lights/emitter_record.h"
#include "math/transform.h"
#include "scene/i_rtc_scene.h"
#include "scene/scene_cache.h"
#include "scene/shape_group.h"
#include "scene/shape_instance.h"

#include "scenix/keyframes.h"
#include "support/ref_counted.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

using namespace scene_fixture;

namespace {

// A geometry node of a kind that has no render shape.
class shapeless_geometry_t final : public test_support::ref_counted<scenix::i_geometry_t> {
public:
    // Clears out first, then answers only the unknown and geometry interface ids and fails for all
    // others.
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == scenix::iid_geometry)
            return plexo::answer(out, static_cast<scenix::i_geometry_t*>(this));
        return false;
    }
    // Empty bounds: only this node's kind matters to the test that uses it.
    scenix::box_t get_bounds() const override { return {}; }
};

using dvec = std::array<double, 3>;

dvec sub(const dvec& a, const dvec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const dvec& a, const dvec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
dvec cross(const dvec& a, const dvec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
dvec normalized(const dvec& a)
{
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}

// Möller–Trumbore in double: the distance along d, or nothing.
std::optional<double> ray_triangle(const dvec& o, const dvec& d, const dvec& p0, const dvec& p1, const dvec& p2)
{
    // Edges from p0, with pv reused for both the determinant and the u weight.
    const dvec e1 = sub(p1, p0), e2 = sub(p2, p0);
    const dvec pv = cross(d, e2);
    const double det = dot(e1, pv);
    // A near-zero determinant means the ray runs parallel to the triangle's plane.
    if (std::abs(det) < 1e-12)
        return {};
    const dvec tv = sub(o, p0);
    const double u = dot(tv, pv) / det;
    const dvec qv = cross(tv, e1);
    const double v = dot(d, qv) / det;
    const double t = dot(e2, qv) / det;
    // u and v weight p1 and p2. The hit must lie inside the triangle and strictly ahead of o.
    if (u < 0 || v < 0 || u + v > 1 || t <= 0)
        return {};
    return t;
}

// world = L·p + t with L = R·S: a rotation about a tilted axis after an uneven scale.
struct placement_t {
    // Linear part, indexed [row][column] and applied as l·p in apply.
    double l[3][3];
    dvec t;

    dvec apply(const vec3fa& p) const
    {
        dvec r = t;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i] += l[i][j] * double(p[j]);
        return r;
    }
    // Column c of the scene matrix holds column c of l, and column 3 holds the translation with w
    // = 1, so the matrix maps points the same way apply does.
    scenix::matrix_t matrix() const
    {
        scenix::matrix_t m;
        for (int c = 0; c < 3; ++c)
            m.c[c] = {float(l[0][c]), float(l[1][c]), float(l[2][c]), 0.f};
        m.c[3] = {float(t[0]), float(t[1]), float(t[2]), 1.f};
        return m;
    }
};

// Rotates by 0.7 rad about the unit axis along (1, 2, 3) using the axis–angle formula. Scaling
// column j by scale[j] gives R·S, so points are scaled by (2, 0.5, 1.5), then rotated, then moved
// by (1, -2, 0.5).
placement_t rotated_and_scaled()
{
    const dvec axis = normalized({1, 2, 3});
    const double a = 0.7, c = std::cos(a), s = std::sin(a);
    const double x = axis[0], y = axis[1], z = axis[2];
    const double r[3][3] = {{c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                            {y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s},
                            {z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)}};
    const double scale[3] = {2.0, 0.5, 1.5};
    placement_t p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.l[i][j] = r[i][j] * scale[j];
    p.t = {1, -2, 0.5};
    return p;
}

using shape_instance_test = scene_test;

TEST_F(shape_instance_test, hits_under_rotation_and_scale_match_a_double_precision_computation)
{
    // A few triangles of different sizes and orientations.
    mesh_data m;
    m.positions = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {-1.f, -0.5f, 0.3f},
                   {-0.2f, 0.1f, 1.f}, {-0.8f, 0.9f, -0.4f}, {0.5f, -1.f, -0.5f}, {1.2f, 0.4f, -1.f}};
    // Four triangles. The third shares vertex 1 with the first, and the fourth shares edge 4–5
    // with the second, so some rays graze a neighbour.
    m.indices = {0, 1, 2, 3, 4, 5, 1, 6, 7, 2, 5, 4};
    const placement_t place = rotated_and_scaled();
    auto group = add_group("Tilted", {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, place.matrix()}});
    add_child(group, "Mesh", make_mesh(m));
    make_scene();
    update();

    std::vector<std::array<dvec, 3>> world;
    // The same triangles placed in world space in double, as the reference.
    for (std::size_t i = 0; i < m.indices.size(); i += 3)
        world.push_back({place.apply(m.positions[m.indices[i]]), place.apply(m.positions[m.indices[i + 1]]),
                         place.apply(m.positions[m.indices[i + 2]])});

    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int checked = 0;
    for (int k = 0; k < 400; ++k) {
        // Aim at a random point of a random triangle from a random place around the scene.
        const auto& tri = world[std::size_t(k) % world.size()];
        double a = u(rng), b = u(rng);
        // A pair with a + b > 1 lies outside the triangle. Reflecting both weights brings it back
        // inside and keeps the point uniformly spread.
        if (a + b > 1)
            a = 1 - a, b = 1 - b;
        const dvec target = {tri[0][0] + a * (tri[1][0] - tri[0][0]) + b * (tri[2][0] - tri[0][0]),
                             tri[0][1] + a * (tri[1][1] - tri[0][1]) + b * (tri[2][1] - tri[0][1]),
                             tri[0][2] + a * (tri[1][2] - tri[0][2]) + b * (tri[2][2] - tri[0][2])};
        // Origins fill the cube [-4, 4]³, so rays come from every side, including behind the
        // triangles.
        const dvec origin = {8 * u(rng) - 4, 8 * u(rng) - 4, 8 * u(rng) - 4};
        const dvec d = normalized(sub(target, origin));

        std::optional<double> best;
        std::size_t best_tri = 0;
        // Brute force over all four triangles finds the nearest hit in double. The target lies on
        // one of them, so a hit is asserted.
        for (std::size_t i = 0; i < world.size(); ++i)
            if (auto t = ray_triangle(origin, d, world[i][0], world[i][1], world[i][2]); t && (!best || *t < *best))
                best = t, best_tri = i;
        ASSERT_TRUE(best);

        // d is already unit length from the double computation, so it is only narrowed to float.
        RTCRayHit ray{};
        ray.ray.org_x = float(origin[0]), ray.ray.org_y = float(origin[1]), ray.ray.org_z = float(origin[2]);
        ray.ray.dir_x = float(d[0]), ray.ray.dir_y = float(d[1]), ray.ray.dir_z = float(d[2]);
        ray.ray.tfar = std::numeric_limits<float>::infinity();
        ray.ray.mask = 0xFFFFFFFFu;
        ray.hit.geomID = ray.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        surface_record_t record;
        internal->intersect_record(args, ray, record);
        // Grazing hits near a shared edge may land on the neighbour in float.
        if (record.prim_id != best_tri)
            continue;
        ++checked;
        ASSERT_EQ(record.inst_id, 1u);
        const dvec p = {origin[0] + *best * d[0], origin[1] + *best * d[1], origin[2] + *best * d[2]};
        // The tolerance grows with magnitude: about 2e-4 absolute near zero, and 2e-4 relative far
        // out.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(record.p[i], p[i], 2e-4 * (1 + std::abs(p[i]))) << k << " axis " << i;
        EXPECT_NEAR(ray.ray.tfar, *best, 2e-4 * (1 + *best)) << k;
        const dvec n = normalized(cross(sub(world[best_tri][1], world[best_tri][0]),
                                        sub(world[best_tri][2], world[best_tri][0])));
        const dvec ng = {record.ng[0], record.ng[1], record.ng[2]};
        // ng must be unit length and point the same way as the normal taken from the world-space
        // vertices with their winding.
        EXPECT_GT(dot(ng, n), 0.99999) << k << ": the geometric normal of the world triangle, same side";
        EXPECT_NEAR(dot(ng, ng), 1.0, 1e-5) << k;
        const dvec ns = {record.ns[0], record.ns[1], record.ns[2]};
        // The shading normal may face either side, but s, t and ns must form an orthonormal frame.
        EXPECT_GT(std::abs(dot(ns, n)), 0.99999) << k << ": a flat triangle shades with its own normal";
        const dvec s = {record.s[0], record.s[1], record.s[2]}, t = {record.t[0], record.t[1], record.t[2]};
        EXPECT_NEAR(dot(s, ns), 0.0, 1e-5) << k;
        EXPECT_NEAR(dot(t, ns), 0.0, 1e-5) << k;
        EXPECT_NEAR(dot(s, t), 0.0, 1e-5) << k;
        EXPECT_NEAR(dot(s, s), 1.0, 1e-5) << k;
    }
    // At most 49 of the 400 rays may be skipped for landing on a neighbouring triangle.
    EXPECT_GT(checked, 350);
}

TEST_F(shape_instance_test, hits_follow_the_ray_time_between_transform_samples)
{
    // The group slides from x = 0 at time 0 to x = 2 at time 1.
    const auto at = [](float x) { return scenix::translation_matrix({x, 0.f, 0.f}); };
    scenix::keyframes_t<scenix::matrix_t> slide{{{0.f, at(0.f)}, {1.f, at(2.f)}}};
    auto group = add_group("Slide", {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, slide}});
    add_child(group, "Mesh", make_mesh(cube(-0.5f, 0.5f)));
    make_scene();
    update(0.f, 1.f);
    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    for (float time : {0.f, 0.25f, 1.f}) {
        RTCRayHit ray{};
        ray.ray.org_x = -10, ray.ray.dir_x = 1, ray.ray.time = time;
        ray.ray.tfar = std::numeric_limits<float>::infinity(), ray.ray.mask = ~0u;
        ray.hit.geomID = ray.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        surface_record_t record;
        internal->intersect_record(args, ray, record);
        ASSERT_EQ(record.inst_id, 1u) << time;
        // The cube's near face sits at 2·time − 0.5, and from x = -10 the distance is 9.5 +
        // 2·time. At time 0.25 that gives x = 0 and tfar = 10.
        EXPECT_NEAR(record.p.x(), 2 * time - 0.5f, 1e-4f) << time;
        EXPECT_NEAR(ray.ray.tfar, 9.5f + 2 * time, 1e-4f) << time;
    }
}

// Instances made directly, outside any scene.
class instance_build_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is created from the device, so the device comes first. The shared group is
        // built from the one cube geometry.
        device = device_t::create();
        scene_cache_t::create(cache, device, nullptr);
        geometry = make_mesh(cube(0, 1));
        group = make_shape_group({geometry});
    }

    plexo::iptr<i_shape_group_t> make_shape_group(const geometry_list& geometries)
    {
        // One key per geometry, plus one null material and one weight of 1 for each geometry.
        shape_key_set keys;
        for (const auto& g : geometries)
            keys.insert({1.0f, nullptr, g});
        plexo::iptr<i_shape_group_t> g;
        cache->get_shape_group(g, keys, geometries, material_list(geometries.size()),
                               std::vector<float>(geometries.size(), 1.0f));
        return g;
    }

    plexo::iptr<i_instance_t> make_shape_instance(const plexo::iptr<i_transform_t>& transform,
                                                  const material_list& materials, const flag_list& flags)
    {
        plexo::iptr<i_instance_t> instance;
        // Builds the instance over the fixture's one-cube group, whatever transform, materials and
        // flags are passed in.
        cache->make_shape_instance(instance, {}, group, transform, materials, flags);
        return instance;
    }

    plexo::iptr<i_transform_t> transform_of(const std::vector<float>& xs)
    {
        // One identity affine per x, translated by x, so several values give a transform that
        // moves over time.
        std::vector<math::affine> samples;
        for (float x : xs) {
            auto a = math::affine::identity();
            a.t = simd::float4(x, 0, 0, 1);
            samples.push_back(a);
        }
        plexo::iptr<i_transform_t> t;
        transform_t::create(t, samples);
        return t;
    }

    // The translation Embree interpolates for the instance at `time`.
    static float embree_x(RTCGeometry g, float time)
    {
        // Embree's column-major 4×4 keeps the translation in elements 12 to 14, so m[12] is its x.
        float m[16];
        rtcGetGeometryTransform(g, time, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, m);
        return m[12];
    }

    plexo::iptr<VORTA_NS::i_device_t> device;
    plexo::iptr<i_scene_cache_t> cache;
    plexo::iptr<scenix::i_geometry_t> geometry;
    plexo::iptr<i_shape_group_t> group;
};

TEST_F(instance_build_test, transform_samples_become_embree_time_steps)
{
    // Sample i at x = i²: linear steps between samples tell how many steps Embree holds.
    std::vector<float> squares;
    for (int i = 0; i < 8; ++i)
        squares.push_back(float(i * i));
    auto instance = make_shape_instance(transform_of(squares), {nullptr}, {0});
    auto rtc = plexo::iptr<i_rtc_geometry_t>::query(instance, iid_rtc_geometry);
    ASSERT_TRUE(rtc && rtc->get_geometry());
    // Sample i is read at time i/7, which spreads the eight samples evenly over [0, 1].
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(embree_x(rtc->get_geometry(), float(i) / 7), float(i * i), 1e-4f) << i;
    // Time 3.5/7 gives 12.5, halfway between 9 and 16, only if Embree interpolates linearly
    // between these two neighbouring samples, which shows it holds all eight as steps.
    EXPECT_NEAR(embree_x(rtc->get_geometry(), 3.5f / 7), 12.5f, 1e-4f) << "between samples 3 and 4";

    // A new transform of one sample replaces the steps.
    instance->set_transform(transform_of({5}));
    // The geometry is committed before Embree's transform is read again. A single sample gives x =
    // 5 at every time.
    rtc->commit();
    for (float time : {0.f, 0.5f, 1.f})
        EXPECT_NEAR(embree_x(rtc->get_geometry(), time), 5.0f, 1e-6f) << time;
}

TEST_F(instance_build_test, interfaces_and_shared_references)
{
    auto instance = make_shape_instance(transform_of({0}), {nullptr}, {1});
    // The instance's object is the shape group it was built over, and its flags are the ones
    // passed in.
    EXPECT_EQ(instance->get_object().get(), static_cast<plexo::i_unknown_t*>(group.get()));
    EXPECT_EQ(instance->get_flags(), flag_list({1}));
    EXPECT_TRUE(plexo::iptr<i_rtc_geometry_t>::query(instance, iid_rtc_geometry));
    EXPECT_EQ(plexo::iptr<i_instance_t>::query(instance, plexo::iid_unknown), instance);
    // An instance is an Embree geometry but not an Embree scene. The group is a scene, and
    // querying the scene back gives the group.
    EXPECT_FALSE(plexo::iptr<i_rtc_scene_t>::query(instance, iid_rtc_scene));

    auto scene = plexo::iptr<i_rtc_scene_t>::query(group, iid_rtc_scene);
    ASSERT_TRUE(scene && scene->get_scene());
    EXPECT_EQ(plexo::iptr<i_shape_group_t>::query(scene, plexo::iid_unknown), group);
    ASSERT_EQ(group->get_shapes().size(), 1u);
    // With one shape, the group's memory size is that shape's alone.
    EXPECT_EQ(group->memory_size(), group->get_shapes()[0]->memory_size());

    instance->set_params({{sp::_name_, std::string("x")}});
    // The second call leaves only the visible entry.
    instance->set_params({{sp::_visible_, true}});
    EXPECT_EQ(instance->get_params().size(), 1u) << "set_params replaces, no merge";
}

TEST_F(instance_build_test, geometry_without_a_shape_leaves_its_id_free)
{
    // A geometry of no kind the core renders: the group keeps an empty entry and builds.
    auto mixed = make_shape_group({plexo::iptr<scenix::i_geometry_t>(new shapeless_geometry_t), geometry});
    ASSERT_EQ(mixed->get_shapes().size(), 2u);
    EXPECT_FALSE(mixed->get_shapes()[0]);
    auto scene = plexo::iptr<i_rtc_scene_t>::query(mixed, iid_rtc_scene);
    EXPECT_EQ(rtcGetGeometry(scene->get_scene(), 1), plexo::iptr<i_rtc_geometry_t>::query(mixed->get_shapes()[1], iid_rtc_geometry)->get_geometry());
    // After release_scene the group reports no Embree scene.
    scene->release_scene();
    EXPECT_EQ(scene->get_scene(), nullptr);
}

// An emission of a fixed scalar power.
class constant_emission_t final : public test_support::ref_counted<i_surface_emission_t> {
public:
    // power returns the constructor's value and emit adds nothing, so only power matters when
    // emission is spread.
    explicit constant_emission_t(float power) : m_power(power) {}
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_surface_emission)
            return plexo::answer(out, static_cast<i_surface_emission_t*>(this));
        return false;
    }
    float power() override { return m_power; }
    void emit(emission_query_t&) override {}

private:
    float m_power;
};

plexo::iptr<i_material_t> emitting_material(float front, float back)
{
    plexo::iptr<i_material_t> m;
    // The two emissions become the material's front and back. The leading arguments are left
    // empty.
    material_t::create(m, {}, {}, {}, {}, plexo::iptr<i_surface_emission_t>(new constant_emission_t(front)),
                       plexo::iptr<i_surface_emission_t>(new constant_emission_t(back)));
    return m;
}

TEST_F(instance_build_test, emission_is_spread_over_the_primitives_by_area_per_side)
{
    // The cube [0, 1]³ stretched to x in [3, 5]: faces of area 1 (x sides) and 2 (the others).
    std::vector<math::affine> stretch(1, math::affine::identity());
    // The x column is scaled by 2 and the cube moved by 3, so x spans [3, 5] while y and z stay in
    // [0, 1].
    stretch[0].x = simd::float4(2, 0, 0, 0);
    stretch[0].t = simd::float4(3, 0, 0, 1);
    plexo::iptr<i_transform_t> t;
    transform_t::create(t, stretch);
    // add_emission takes an owning scene, and an empty scene over a fresh graph is enough.
    const auto owner = plexo::iptr<VORTA_NS::i_scene_t>::query(
        scene_t::create(device, scenix::create_scenix()), VORTA_NS::iid_scene);

    struct case_t {
        float front, back;
        std::size_t records;
    };
    // Each emitting side gives 12 records, one per triangle, and a side of zero power gives none:
    // front only 12, back only 12, both 24, neither 0.
    for (const auto& c : {case_t{2, 0, 12}, case_t{0, 3, 12}, case_t{2, 3, 24}, case_t{0, 0, 0}}) {
        auto instance = make_shape_instance(t, {emitting_material(c.front, c.back)}, {0});
        std::vector<emitter_record_t> records;
        instance->add_emission(*owner, records);
        ASSERT_EQ(records.size(), c.records) << c.front << " " << c.back;
        float front_power = 0, back_power = 0;
        for (const auto& r : records) {
            // back_face_bit set in the primitive marks a back-side record.
            const bool back = r.primitive & back_face_bit;
            (back ? back_power : front_power) += r.power;
            EXPECT_EQ(r.kind, emitter_oriented);
            EXPECT_EQ(r.shape, 0);
            // Power follows the world-space area: 12 triangles, total area 10.
            const float area = std::abs(r.bounds_max.x() - r.bounds_min.x()) < 1e-6f ? 0.5f : 1.0f;
            EXPECT_NEAR(r.power, (back ? c.back : c.front) * area / 10.0f, 1e-5f);
            // The back record faces the other way.
            EXPECT_LT(std::abs(simd::dot3(r.axis, r.axis) - 1.0f), 1e-5f);
        }
        // Each side's records must add up to that side's power, so no area is lost or counted
        // twice.
        EXPECT_NEAR(front_power, c.front, 1e-5f);
        EXPECT_NEAR(back_power, c.back, 1e-5f);
        // With both sides emitting, records come in pairs, front then back of the same primitive,
        // with opposite axes.
        if (c.records == 24)
            for (std::size_t i = 0; i + 1 < records.size(); i += 2) {
                EXPECT_EQ(records[i + 1].primitive, records[i].primitive | back_face_bit);
                EXPECT_NEAR(simd::dot3(records[i].axis, records[i + 1].axis), -1.0f, 1e-5f);
            }
    }
}

} // namespace
