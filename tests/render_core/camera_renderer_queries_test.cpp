// The renderer's scene queries over the perspective camera: camera rays, picking, the
// selection mask of a sphere against its analytic disc, bounds and matrices.

#include "camera_test_support.h"

#include "params/graph_params.h"
#include "renderer/renderer.h"

#include "render_api/ids.h"
#include "render_api/params.h"

#include "scenix/path_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace camera_test;
namespace p = scenix::params;

namespace {

// Drives the renderer's query methods over a fake scene of analytic spheres seen through a
// perspective camera, and checks each result against geometry worked out by hand. sphere_scene
// answers the renderer's intersection calls by solving ray–sphere equations, and it maps each
// sphere's instance id back to its path node so a hit can be traced to the node being tested. make
// builds a renderer over such a scene for a resolution, and one_sphere places the camera five
// units in front of a unit sphere. Each test then compares rays, hits, masks, bounds or matrices
// with values derived from that setup.
std::shared_ptr<scenix::path_node_t> make_node(const char* name)
{
    // The graph core is an empty weak pointer and the other four arguments are null, so only the
    // path name sets nodes apart; each call yields a new node, so two calls with the same name
    // give distinct pointers.
    return std::make_shared<scenix::path_node_t>(std::weak_ptr<scenix::detail::graph_core_t>(),
                                                 scenix::path_t{plexo::ustring(name)}, nullptr, nullptr, nullptr,
                                                 nullptr);
}

// A scene of spheres, each an instance with one geometry; rays are traced analytically.
struct sphere_scene : fakes::scene {
    // One sphere: its centre, its radius, the instance id reported in hits, and the node that id
    // maps back to.
    struct sphere {
        float cx, cy, cz, radius;
        std::uint32_t instance;
        std::shared_ptr<scenix::path_node_t> node;
    };

    void add(float cx, float cy, float cz, float r, const char* name)
    {
        // Instance ids start at 1 and follow insertion order: the first sphere is 1, the second 2.
        const auto id = std::uint32_t(spheres.size() + 1);
        spheres.push_back({cx, cy, cz, r, id, make_node(name)});
        // Registered so that get_path_node below, with geometry 0, finds the node again from the
        // instance id a hit reports.
        ids.insert(spheres.back().node, id);  // geometry 0
    }

    // The nearest sphere hit inside the ray's interval.
    const sphere* trace(RTCRayHit& r) const
    {
        // Solves |o + t·d − c|² = r² in half-b form: a = d·d, b = (o − c)·d, c = |o − c|² − r²,
        // with roots (−b ± √(b² − ac)) / a, and only the nearer root is tested. Example: the
        // camera ray from (0, 0, 5) along (0, 0, −1) against the unit sphere gives a = 1, b = −5,
        // c = 24, disc = 1 and t = 4, the hit the ray test expects.
        const sphere* nearest = nullptr;
        for (const auto& s : spheres) {
            const float ox = r.ray.org_x - s.cx, oy = r.ray.org_y - s.cy, oz = r.ray.org_z - s.cz;
            const float a = r.ray.dir_x * r.ray.dir_x + r.ray.dir_y * r.ray.dir_y + r.ray.dir_z * r.ray.dir_z;
            const float b = ox * r.ray.dir_x + oy * r.ray.dir_y + oz * r.ray.dir_z;
            const float c = ox * ox + oy * oy + oz * oz - s.radius * s.radius;
            const float disc = b * b - a * c;
            // !(a > 0) also rejects a NaN direction length, so a degenerate ray hits nothing; a
            // negative discriminant means the line misses the sphere.
            if (!(a > 0) || disc < 0)
                continue;
            const float t = (-b - std::sqrt(disc)) / a;
            // Narrowing tfar to each accepted t means a later sphere needs a closer hit, so the
            // nearest sphere wins whatever the insertion order. For the same reason, a ray whose
            // interval is empty hits nothing.
            if (t >= r.ray.tnear && t <= r.ray.tfar) {
                r.ray.tfar = t;
                r.hit.geomID = 0;
                r.hit.primID = 0;
                r.hit.instID[0] = s.instance;
                nearest = &s;
            }
        }
        return nearest;
    }
    // Counts each batched call so the selection-mask test can check that batches were used; the
    // counter is mutable because this method is const.
    void intersect_array(RTCIntersectArguments&, RTCRayHit* rays, std::size_t count) const override
    {
        ++array_queries;
        for (std::size_t i = 0; i < count; ++i)
            trace(rays[i]);
    }
    void intersect_record(RTCIntersectArguments&, RTCRayHit& r, surface_record_t& record) const override
    {
        // The normal is the hit point minus the centre, divided by the radius, so it has unit
        // length. For the centre ray it is (0, 0, 1) at the point (0, 0, 1). The record is left
        // alone on a miss.
        if (const sphere* s = trace(r)) {
            const float t = r.ray.tfar;
            record.ns = simd::float4((r.ray.org_x + t * r.ray.dir_x - s->cx) / s->radius,
                                     (r.ray.org_y + t * r.ray.dir_y - s->cy) / s->radius,
                                     (r.ray.org_z + t * r.ray.dir_z - s->cz) / s->radius, 0);
        }
    }
    std::shared_ptr<scenix::path_node_t> get_path_node(std::uint32_t id, std::uint32_t geometry) const override
    {
        // The key holds the geometry in the high 32 bits and the instance id in the low ones, so
        // geometry 0 with instance 1 gives key 1. An unknown pair gives nullptr.
        const auto it = ids.nodes.find((std::uint64_t(geometry) << 32) | id);
        return it == ids.nodes.end() ? nullptr : it->second;
    }
    const path_node_ids_t& get_path_node_ids() const override { return ids; }

    std::vector<sphere> spheres;
    path_node_ids_t ids;
    mutable std::atomic<int> array_queries{0};
};

class CameraRendererQueries : public testing::Test {
protected:
    void SetUp() override { fakes::register_test_integrators(); }

    // A renderer over `scene` with the camera's keys prepared for width × height.
    plexo::iptr<vorta::i_renderer_t> make(const plexo::iptr<sphere_scene>& s, int width, int height)
    {
        // The type key is fakes::test_type, which SetUp registers, and the resolution key is the
        // image size the camera is prepared for.
        plexo::any_map params{{graph_params::_type_, boost::any(fakes::test_type)},
                              {vorta::params::_resolution_, boost::any(vorta::math::vec<int, 2>(width, height))}};
        auto internal = renderer_t::create({}, params, plexo::iptr<i_scene_t>(s.get()));
        // The tests call only the vorta renderer interface, which this query obtains from the
        // internal object.
        auto r = plexo::iptr<vorta::i_renderer_t>::query(internal, vorta::iid_renderer);
        r->unlock(nullptr, false);
        return r;
    }
};

// Camera at (0, 0, 5) looking down -z at a unit sphere in the origin.
plexo::iptr<sphere_scene> one_sphere(const plexo::any_map& camera_params = {{p::_fov_, boost::any(30.0f)}})
{
    plexo::iptr<sphere_scene> s(new sphere_scene);
    s->add(0, 0, 0, 1, "sphere");
    s->current_camera = make_camera(camera_params, {placement(simd::float4(1, 0, 0, 0), simd::float4(0, 1, 0, 0),
                                                              simd::float4(0, 0, 1, 0), simd::float4(0, 0, 5, 1))})
                            .camera;
    return s;
}

} // namespace

TEST_F(CameraRendererQueries, WithoutACamera)
{
    plexo::iptr<sphere_scene> s(new sphere_scene);
    const auto r = make(s, 8, 8);
    // With no camera, generate_ray returns a placeholder ray: origin 0, direction (1, 1, 1) and an
    // empty [0, 0] interval. Only the mask comes from the caller.
    const vorta::ray ray = r->generate_ray({0.5f, 0.5f}, {0.5f, 0.5f}, 0, 5);
    EXPECT_EQ(ray.origin, (vorta::math::vec<float, 3>(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(ray.direction, (vorta::math::vec<float, 3>(1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(ray.tnear, 0);
    EXPECT_EQ(ray.tfar, 0);
    EXPECT_EQ(ray.mask, 5);

    double m[16];
    // Prefilled with 7, so m[0] afterwards shows that the failed matrix queries left the output
    // untouched.
    std::fill(std::begin(m), std::end(m), 7.0);
    EXPECT_FALSE(r->get_view_matrix(0, m));
    EXPECT_FALSE(r->get_projection_matrix(0, 1, 10, m));
    EXPECT_EQ(m[0], 7.0);

    // Prefilled with 9, so a count of 64 zeros proves that every pixel was written, even with no
    // camera and no selection.
    std::vector<std::uint8_t> mask(8 * 8, 9);
    r->render_selection_mask({}, ~0u, {8, 8}, mask.data());
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), 64);
}

TEST_F(CameraRendererQueries, GenerateRayAndIntersect)
{
    const auto s = one_sphere();
    const auto r = make(s, 64, 64);

    const vorta::ray centre = r->generate_ray({0.5f, 0.5f}, {0.5f, 0.5f}, 0, 2);
    EXPECT_EQ(centre.mask, 2);  // the caller's mask, not the sensor's
    EXPECT_EQ(centre.origin, (vorta::math::vec<float, 3>(0.0f, 0.0f, 5.0f)));
    EXPECT_NEAR(centre.direction[2], -1, 1e-6);
    EXPECT_EQ(centre.tfar, INFINITY);

    // The normal starts at 9s, so the check below proves intersect overwrote it with the sphere's
    // normal.
    vorta::hit_t hit;
    hit.normal = {9.0f, 9.0f, 9.0f};
    r->intersect(centre, hit);
    // t = 4 as in the trace example; the hit point is 5 − 4 = 1 along z, where the outward normal
    // is +z.
    EXPECT_NEAR(hit.t, 4, 1e-5);
    EXPECT_NEAR(hit.position[2], 1, 1e-5);
    EXPECT_NEAR(hit.normal[2], 1, 1e-5);
    // The node comes back through get_path_node from instance 1, geometry 0.
    EXPECT_EQ(hit.node, s->spheres[0].node);
    EXPECT_FALSE(hit.on_first_instance);

    // A ray past the sphere: reset, the caller's normal kept.
    vorta::hit_t miss;
    miss.position = {3.0f, 3.0f, 3.0f};
    miss.node = s->spheres[0].node;
    miss.normal = {0.0f, 9.0f, 0.0f};
    // On this square 64 × 64 image, the film corner (0, 0) is off axis by an angle whose tangent
    // is tan 15°·√2 ≈ 0.38. The sphere's edge is at tan(asin 0.2) ≈ 0.20, so this ray misses.
    r->intersect(r->generate_ray({0.0f, 0.0f}, {0.5f, 0.5f}, 0, -1), miss);
    EXPECT_EQ(miss.t, INFINITY);
    EXPECT_EQ(miss.node, nullptr);
    EXPECT_EQ(miss.position, (vorta::math::vec<float, 3>(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(miss.normal[1], 9.0f);
}

TEST_F(CameraRendererQueries, InvalidCameraRayIsReportedAndSeesNothing)
{
    // A field of view of 0 makes the camera's ray degenerate.
    const auto s = one_sphere({{p::_fov_, boost::any(0.0f)}});
    const auto r = make(s, 16, 16);
    // The renderer reports the bad ray on stdout, which is captured so the exact line can be
    // compared.
    testing::internal::CaptureStdout();
    const vorta::ray ray = r->generate_ray({0.5f, 0.5f}, {0.5f, 0.5f}, 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid Ray\n");
    // The ray has no valid interval (tfar ≥ tnear is false), yet its origin and direction are not
    // NaN. The fake tracer's tnear ≤ t ≤ tfar test then fails for every sphere.
    EXPECT_FALSE(ray.tfar >= ray.tnear);
    EXPECT_FALSE(std::isnan(ray.direction[0]) || std::isnan(ray.origin[0]));
    vorta::hit_t hit;
    r->intersect(ray, hit);
    EXPECT_EQ(hit.t, INFINITY);
    EXPECT_EQ(hit.node, nullptr);
}

TEST_F(CameraRendererQueries, SelectionMaskOfASphereIsItsDisc)
{
    const int width = 96, height = 64;
    const auto s = one_sphere();
    s->add(0, 0, -30, 12, "behind");  // a larger sphere behind, partly hidden by the first
    const auto r = make(s, width, height);

    // A pixel's ray meets the unit sphere seen from distance 5 when its angle to the axis
    // is below asin(1/5).
    const double t15 = std::tan(15.0 * M_PI / 180.0), limit = std::asin(1.0 / 5.0);
    // Prefilled with 7, so any pixel left unwritten fails the exact 0/255 check.
    std::vector<std::uint8_t> mask(width * height, 7);
    r->render_selection_mask({s->spheres[0].node}, ~0u, {width, height}, mask.data());
    int inside = 0, checked = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel centres on the plane at distance 1. The vertical half-extent is tan 15° (from
            // the 30° field of view), the horizontal one is scaled by the aspect 96 / 64 = 1.5,
            // and y grows downwards in the mask.
            const double fx = (2.0 * (x + 0.5) / width - 1.0) * t15 * width / height;
            const double fy = (1.0 - 2.0 * (y + 0.5) / height) * t15;
            const double angle = std::atan(std::sqrt(fx * fx + fy * fy));
            if (std::fabs(angle - limit) < 1e-4)
                continue;  // on the rim: rounding decides
            ++checked;
            const bool in_disc = angle < limit;
            inside += in_disc;
            EXPECT_EQ(mask[y * width + x], in_disc ? 255 : 0) << x << ", " << y;
        }
    }
    // The disc's half-height is about tan 11.5° / tan 15° ≈ 0.76 of the image's 32-row
    // half-height, so well over 100 pixels are inside. At most 20 rim pixels may be skipped.
    EXPECT_GT(inside, 100);
    EXPECT_GT(checked, width * height - 20);
    // At least one batched query per 16 × 16 block of the image: 6 · 4 = 24 for 96 × 64.
    EXPECT_GE(s->array_queries.load(), (width / 16) * (height / 16));

    // The rear sphere shows only around the front one; nothing selected shows nothing.
    r->render_selection_mask({s->spheres[1].node}, ~0u, {width, height}, mask.data());
    EXPECT_EQ(mask[(height / 2) * width + width / 2], 0);
    EXPECT_EQ(mask[(height / 2) * width + width / 2 - 30], 255);
    // A node the scene never registered matches no hit, so the whole mask is 0.
    r->render_selection_mask({make_node("not rendered")}, ~0u, {width, height}, mask.data());
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), width * height);
}

TEST_F(CameraRendererQueries, BoundsAreACopyAndMatricesComeFromTheCamera)
{
    const auto s = one_sphere();
    // The bounds are set before make and cleared right after the query, so an unchanged result
    // proves get_scene_bounds returned a copy rather than a view of the scene's field.
    s->bounds = {simd::float4(-1, -2, -3, 0), simd::float4(4, 5, 6, 0)};
    const auto r = make(s, 200, 100);
    const vorta::math::box b = r->get_scene_bounds();
    s->bounds = {};
    EXPECT_EQ(b.lower, (vorta::math::vec<float, 3>(-1.0f, -2.0f, -3.0f)));
    EXPECT_EQ(b.upper, (vorta::math::vec<float, 3>(4.0f, 5.0f, 6.0f)));

    double via_renderer[16], direct[16];
    ASSERT_TRUE(r->get_view_matrix(0, via_renderer));
    // The renderer's matrices must equal the camera's own, element for element.
    ASSERT_TRUE(s->current_camera->get_view_matrix(0, direct));
    EXPECT_TRUE(std::equal(std::begin(direct), std::end(direct), via_renderer));
    // Element 14 is the view matrix's z translation: inverting a camera placed at z = 5 moves the
    // world by −5.
    EXPECT_NEAR(via_renderer[14], -5.0, 1e-5);
    ASSERT_TRUE(r->get_projection_matrix(0, 1, 50, via_renderer));
    ASSERT_TRUE(s->current_camera->get_projection_matrix(0, 1, 50, direct));
    EXPECT_TRUE(std::equal(std::begin(direct), std::end(direct), via_renderer));
    // With a 30° vertical field of view at 200 × 100, the first element is cot 15° / aspect = 1 /
    // (2 · tan 15°) ≈ 1.87. This shows the camera was updated with the renderer's resolution.
    EXPECT_NEAR(via_renderer[0], 1 / (2 * std::tan(15 * M_PI / 180)), 1e-5);  // the update saw 2:1
}
