/*
 * Checks the scene's ray queries: how ray arrays split into packets, how a ray is clipped to the
 * scene's bounding sphere, and what the single, batched, array and occlusion queries return. The
 * queries_test fixture builds one cube inside a scene sphere of radius 2. A record query whose ray
 * from inside hits nothing ends on that sphere at instance 0, and a cube hit reports instance 1.
 * Most tests compare RTCRayHit and surface_record_t fields exactly, several byte for byte with
 * memcmp.
 */
#include "scene_fixture.h"

#include "scene/scene_query_context.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace scene_fixture;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

// Builds a ray with a unit-length direction, tnear 0, every mask bit set and all hit ids invalid,
// so a query that finds nothing leaves them recognisably unset. The direction must be non-zero, as
// it is divided by its length.
RTCRayHit make_ray(float ox, float oy, float oz, float dx, float dy, float dz, float tfar = inf)
{
    const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
    RTCRayHit r{};
    r.ray.org_x = ox, r.ray.org_y = oy, r.ray.org_z = oz;
    r.ray.dir_x = dx / l, r.ray.dir_y = dy / l, r.ray.dir_z = dz / l;
    r.ray.tnear = 0, r.ray.tfar = tfar, r.ray.mask = 0xFFFFFFFFu;
    r.hit.geomID = r.hit.primID = r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return r;
}

TEST(ray_packets, arrays_split_into_the_widest_packets_first)
{
    struct case_t {
        std::size_t count, of16, of8, of4, single;
    };
    // Each count is taken greedily by 16, then 8, then 4, and a remainder below 4 goes singly: 29
    // = 16 + 8 + 4 + 1, 31 leaves 3 singles, 13 = 8 + 4 + 1, and 3 is all singles.
    const case_t cases[] = {{0, 0, 0, 0, 0}, {3, 0, 0, 0, 3},  {4, 0, 0, 1, 0},  {16, 1, 0, 0, 0},
                            {29, 1, 1, 1, 1}, {31, 1, 1, 1, 3}, {64, 4, 0, 0, 0}, {13, 0, 1, 1, 1}};
    for (const auto& c : cases) {
        const auto p = split_into_packets(c.count);
        EXPECT_EQ(p.of16, c.of16) << c.count;
        EXPECT_EQ(p.of8, c.of8) << c.count;
        EXPECT_EQ(p.of4, c.of4) << c.count;
        EXPECT_EQ(p.single, c.single) << c.count;
    }
}

TEST(ray_packets, the_bounding_sphere_clips_to_the_nearer_root_in_range)
{
    const float c[3] = {0, 0, 0};
    const float d[3] = {1, 0, 0};
    struct case_t {
        float ox, tnear, tfar_in, tfar_out;
    };
    // With the sphere of radius 2 at the origin and direction +x, the roots are t = -ox ± 2. From
    // -5 they are 3 and 7, from 0 they are -2 and 2, and from 5 both are negative. tfar becomes
    // the first root that is at least tnear and below the incoming tfar, otherwise it stays as it
    // was.
    const case_t cases[] = {
        {0, 0, inf, 2},     // inside: the second root
        {-5, 0, inf, 3},    // outside, towards it: the first root
        {5, 0, inf, inf},   // outside, away: no root in range
        {-5, 0, 2.5f, 2.5f},  // both roots beyond the far bound
        {-5, 4, inf, 7},    // the first root before near: the second
    };
    for (const auto& k : cases) {
        const float o[3] = {k.ox, 0, 0};
        float tfar = k.tfar_in;
        clip_to_sphere(c, 2.0f, o, d, k.tnear, tfar);
        EXPECT_FLOAT_EQ(tfar, k.tfar_out) << k.ox << " " << k.tnear;
    }
}

class queries_test : public scene_test {
protected:
    // A cube centred at the origin whose scene sphere has radius 2.
    void make_cube_scene(bool visible)
    {
        // h makes 1.1 times the cube's half-diagonal h√3 equal 2, the sphere radius the first
        // query test asserts; h is about 1.05.
        h = 2.0f / (1.1f * std::sqrt(3.0f));
        group = add_group("Cube");
        box = add_child(group, "Mesh", make_mesh(cube(-h, h)), {{sp::_visible_, visible}});
        make_scene();
        update();
        rtcInitIntersectArguments(&args);
    }

    float h = 0;
    scenix::path_node_ptr group, box;
    RTCIntersectArguments args;
};

TEST_F(queries_test, a_ray_through_an_invisible_cube_ends_on_the_sphere_at_instance_zero)
{
    make_cube_scene(false);
    ASSERT_NEAR(scene->sphere_radius(), 2.0f, 1e-5f);
    RTCRayHit ray = make_ray(0, 0, 0, 1, 0, 0);
    surface_record_t record;
    // Seeded with a non-zero id so the test shows that the query overwrites it with 0.
    record.inst_id = 77;
    internal->intersect_record(args, ray, record);
    // Nothing visible lies on the ray, so it stops on the sphere of radius 2 and comes back as
    // primitive 0, geometry 0, instance 0, which is scene object 0.
    EXPECT_NEAR(ray.ray.tfar, 2.0f, 1e-5f);
    EXPECT_EQ(ray.hit.instID[0], 0u);
    EXPECT_EQ(ray.hit.geomID, 0u);
    EXPECT_EQ(ray.hit.primID, 0u);
    EXPECT_EQ(record.inst_id, 0u);
    EXPECT_EQ(record.instance, static_cast<i_instance_t*>(scene->get_object(0).get()));
    // The environment's frame: +x is u = 0, on the horizon (v = 1/2).
    EXPECT_NEAR(record.v, 0.5f, 1e-5f);
}

TEST_F(queries_test, the_same_ray_hits_the_visible_cube)
{
    make_cube_scene(true);
    RTCRayHit ray = make_ray(0, 0, 0, 1, 0, 0);
    surface_record_t record;
    internal->intersect_record(args, ray, record);
    // From the centre along +x the ray meets the face x = h first, about 1.05 away.
    EXPECT_NEAR(ray.ray.tfar, h, 1e-5f);
    EXPECT_EQ(ray.hit.instID[0], 1u);
    EXPECT_EQ(ray.hit.geomID, 0u);
    EXPECT_EQ(record.inst_id, 1u);
    EXPECT_EQ(record.instance, scene->get_object(1).get());
    EXPECT_NEAR(record.p.x(), h, 1e-5f);

    // Hiding it afterwards keeps the instance and lets the ray through.
    box->set_params(graph->make_params({{sp::_visible_, false}}));
    // After the update the hidden instance still exists, but the ray again ends on the sphere at
    // instance 0.
    update();
    ray = make_ray(0, 0, 0, 1, 0, 0);
    internal->intersect_record(args, ray, record);
    EXPECT_EQ(record.inst_id, 0u);
    EXPECT_NEAR(ray.ray.tfar, 2.0f, 1e-5f);
}

TEST_F(queries_test, a_ray_leaving_away_from_the_sphere_has_no_finite_distance)
{
    make_cube_scene(true);
    // From x = 5 heading +x, both sphere roots lie behind the origin, so there is no sphere
    // distance to fall back on and tfar stays infinite, yet the instance id is still set to 0.
    RTCRayHit ray = make_ray(5, 0, 0, 1, 0, 0);
    surface_record_t record;
    internal->intersect_record(args, ray, record);
    EXPECT_EQ(ray.ray.tfar, inf);
    EXPECT_EQ(ray.hit.instID[0], 0u);
    EXPECT_EQ(record.inst_id, 0u);
}

TEST_F(queries_test, rays_with_non_finite_components_are_never_traced)
{
    make_cube_scene(true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int component = 0; component < 6; ++component) {
        for (float bad : {nan, inf, -inf}) {
            // Embree's RTCRay stores tnear between org_z and dir_x, so components 0 to 2 poison
            // the origin and 3 to 5 skip tnear to reach the direction.
            RTCRayHit ray = make_ray(0, 0, 0, 1, 0, 0);
            (&ray.ray.org_x)[component < 3 ? component : component + 1] = bad;
            const RTCRayHit before = ray;
            surface_record_t record;
            record.inst_id = 42;
            record.u = 0.25f;
            const surface_record_t record_before = record;

            internal->intersect_record(args, ray, record);
            // Each of the three queries must leave both the ray and the record byte for byte as
            // they were.
            EXPECT_EQ(std::memcmp(&ray, &before, sizeof ray), 0) << component;
            EXPECT_EQ(std::memcmp(&record, &record_before, sizeof record), 0) << component;
            internal->intersect(args, ray);
            EXPECT_EQ(std::memcmp(&ray, &before, sizeof ray), 0) << component;
            RTCOccludedArguments occluded_args;
            rtcInitOccludedArguments(&occluded_args);
            internal->occluded(occluded_args, ray.ray);
            EXPECT_EQ(std::memcmp(&ray, &before, sizeof ray), 0) << component;
        }
    }
}

TEST_F(queries_test, an_array_of_29_rays_matches_29_single_queries)
{
    make_cube_scene(true);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<RTCRayHit> rays;
    for (int i = 0; i < 29; ++i) {
        // From outside, roughly towards the cube: some hit, some miss.
        RTCRayHit r = make_ray(3 * u(rng), 3 * u(rng), 3.0f + u(rng), 0.6f * u(rng), 0.6f * u(rng), -1);
        r.ray.id = unsigned(i);
        // Times in [0, 1] send the time field through all three query paths.
        r.ray.time = 0.5f * (u(rng) + 1);
        rays.push_back(r);
    }
    // Three copies let the per-ray record query, the batched record query and the plain array
    // query run on identical input.
    std::vector<RTCRayHit> singles = rays, batch = rays, plain = rays;
    std::vector<surface_record_t> single_records(29), batch_records(29);
    for (int i = 0; i < 29; ++i)
        internal->intersect_record(args, singles[i], single_records[i]);
    internal->intersect_records(args, batch.data(), batch_records.data(), batch.size());
    internal->intersect_array(args, plain.data(), plain.size());

    int hits = 0;
    for (int i = 0; i < 29; ++i) {
        // The batch must equal the singles byte for byte and keep each ray's id in its own slot,
        // so splitting into packets loses no order.
        EXPECT_EQ(std::memcmp(&batch[i], &singles[i], sizeof(RTCRayHit)), 0) << i;
        EXPECT_EQ(batch_records[i].inst_id, single_records[i].inst_id) << i;
        EXPECT_EQ(batch_records[i].prim_id, single_records[i].prim_id) << i;
        EXPECT_EQ(batch[i].ray.id, unsigned(i)) << "every field comes back to its own record";
        // A plain array hit must equal the single query. A miss keeps tfar infinite, because only
        // the record queries fall back to the sphere.
        const bool hit = plain[i].hit.geomID != RTC_INVALID_GEOMETRY_ID;
        hits += hit;
        if (hit)
            EXPECT_EQ(std::memcmp(&plain[i], &singles[i], sizeof(RTCRayHit)), 0) << i;
        else
            EXPECT_EQ(plain[i].ray.tfar, inf) << "the plain array query does no fallback";
    }
    // With 29 rays, these bounds make sure both hits and misses were exercised.
    EXPECT_GT(hits, 3);
    EXPECT_LT(hits, 26);
}

TEST_F(queries_test, occlusion_marks_blocked_rays_and_keeps_the_callers_filter)
{
    make_cube_scene(true);
    RTCOccludedArguments occluded_args;
    rtcInitOccludedArguments(&occluded_args);
    RTCRayHit blocked = make_ray(0, 0, 5, 0, 0, -1);
    internal->occluded(occluded_args, blocked.ray);
    // A blocked ray comes back with tfar set to -inf, while the ray going +z, away from the cube,
    // keeps inf.
    EXPECT_EQ(blocked.ray.tfar, -inf);
    RTCRayHit free_ray = make_ray(0, 0, 5, 0, 0, 1);
    internal->occluded(occluded_args, free_ray.ray);
    EXPECT_EQ(free_ray.ray.tfar, inf);

    // A filter that rejects every candidate hit leaves the ray unoccluded, so it keeps its own
    // tfar of 100.
    occluded_args.filter = [](const RTCFilterFunctionNArguments* a) {
        for (unsigned i = 0; i < a->N; ++i)
            a->valid[i] = 0;
    };
    RTCRayHit filtered = make_ray(0, 0, 5, 0, 0, -1, 100.0f);
    internal->occluded(occluded_args, filtered.ray);
    EXPECT_EQ(filtered.ray.tfar, 100.0f);
}

TEST_F(queries_test, hit_records_of_shape_hits_come_from_the_instance)
{
    make_cube_scene(true);
    RTCRayHit ray = make_ray(0.1f, 0.2f, 5, 0, 0, -1);
    internal->intersect(args, ray);
    ASSERT_EQ(ray.hit.instID[0], 1u);
    surface_record_t record;
    // make_hit_record rebuilds the record from a hit that intersect has already found.
    internal->make_hit_record(ray.ray, ray.hit, record);
    EXPECT_NEAR(record.p.z(), h, 1e-5f);
    EXPECT_NEAR(record.ng.z(), 1.0f, 1e-5f);
    EXPECT_EQ(record.geom_id, 0u);
    EXPECT_EQ(record.instance, scene->get_object(1).get());
    // tfar here is 5 − h ≈ 3.95, so the error scale takes the distance rather than the coordinate
    // h ≈ 1.05.
    EXPECT_FLOAT_EQ(record.error_scale, std::max(h, ray.ray.tfar));
}

} // namespace
