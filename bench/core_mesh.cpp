// A mesh of about a million triangles (a wavy 708 × 708 height field): the time to build
// it into a committed Embree scene, closest-hit rays per second as single rays and as
// packets of 4, 8 and 16, and hit records per second.

#include "device/device.h"
#include "ids.h"
#include "rtc/embree.h"
#include "shapes/mesh.h"

#include "plexo/any_map.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <benchmark/benchmark.h>

#include <boost/any.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace VORTA_NS;
using scenix::math::vec3fa;
using scenix::math::vec4f;

// The field has (708 + 1)² = 502 681 vertices and 708² quads of two triangles each.
constexpr int grid = 708;  // 2 · 708² = 1 002 528 triangles

// Vertices sit on the unit square at x = i / grid, y = j / grid, with height 0.05 · sin(40x) ·
// cos(37y); the normals are left unnormalized, and the single texture set stores (x, y).
plexo::iptr<plexo::i_unknown_t> height_field()
{
    std::vector<vec3fa> positions, normals;
    std::vector<std::vector<vec4f>> sets(1);
    std::vector<std::uint32_t> indices;
    for (int j = 0; j <= grid; ++j)
        for (int i = 0; i <= grid; ++i) {
            const float x = float(i) / grid, y = float(j) / grid;
            positions.emplace_back(x, y, 0.05f * std::sin(40.0f * x) * std::cos(37.0f * y));
            normals.emplace_back(-2.0f * std::cos(40.0f * x), 1.85f * std::sin(37.0f * y), 1.0f);
            sets[0].emplace_back(x, y, 0.0f, 0.0f);
        }
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            // Vertex rows are grid + 1 long, so a quad's corners are a, its right neighbour b, the
            // vertex above b at a + grid + 2 and the one above a at a + grid + 1; for i = j = 0
            // that is 0, 1, 710, 709, split into triangles (a, b, c) and (a, c, d).
            const std::uint32_t a = std::uint32_t(j * (grid + 1) + i), b = a + 1, c = a + grid + 2, d = a + grid + 1;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    const plexo::any_map params{{scenix::params::_primitive_type_, boost::any(scenix::params::_triangle_)}};
    return scenix::create_mesh(plexo::make_uany_map(params), std::move(positions), std::move(normals), std::move(indices),
                               std::move(sets), {}, {});
}

// Reference counted: release deletes the object when its count reaches zero, so it must live on
// the heap, as the iptr constructions here do. Queries for any interface fail, and both
// displacement calls leave the query untouched.
class null_displacement final : public i_vertex_displacement_t {
public:
    bool query_interface(const plexo::guid_t&, void** out) override
    {
        plexo::clear_out(out);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    void displace(displacement_query_t&) override {}
    void displace_derivatives(displacement_derivatives_query_t&) override {}

private:
    plexo::ref_count_t m_count;
};

// The device, the node and a built mesh in a committed scene, made once.
struct fixture {
    // Members initialize in declaration order, so device and node exist before the constructor
    // body builds the shape from them.
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
    plexo::iptr<plexo::i_unknown_t> node = height_field();
    plexo::iptr<i_shape_t> shape;
    RTCScene scene = nullptr;
    std::vector<RTCRay> rays;

    fixture()
    {
        mesh_t::create(shape, node, {}, plexo::iptr<i_vertex_displacement_t>(new null_displacement), 1.0f);
        // The geometry is built on the device before it is attached as geometry 0 and the scene
        // committed; intersections need a committed scene.
        auto geometry = plexo::iptr<i_rtc_geometry_t>::query(shape, iid_rtc_geometry);
        geometry->build(*device);
        scene = rtcNewScene(device->get_rtc_device());
        rtcAttachGeometryByID(scene, geometry->get_geometry(), 0);
        rtcCommitScene(scene);
        // Rays from above towards random points of the field, spatially incoherent.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> U(0.0f, 1.0f);
        // 65 536 rays, a power of two, so k & (size − 1) wraps the index. Origins lie over the
        // unit square at z = 2 and directions lean at most 0.25 sideways per unit of descent, so
        // rays starting near an edge can leave the field and miss; the hit fraction counter shows
        // how many hit.
        rays.resize(1 << 16);
        for (RTCRay& r : rays) {
            // Zeroing the ray first leaves tnear, time, id and flags at zero.
            r = {};
            r.org_x = U(rng), r.org_y = U(rng), r.org_z = 2.0f;
            r.dir_x = 0.5f * (U(rng) - 0.5f), r.dir_y = 0.5f * (U(rng) - 0.5f), r.dir_z = -1.0f;
            r.tfar = std::numeric_limits<float>::infinity();
            // All mask bits set, so the ray is tested against the geometry whatever its mask.
            r.mask = 0xffffffffu;
        }
    }
    ~fixture() { rtcReleaseScene(scene); }
};

// Function-local static: the fixture, with its million-triangle build, is made on the first call
// only and reused by every ray benchmark before their timed loops.
fixture& shared()
{
    static fixture f;
    return f;
}

// Only the node is reused; each iteration repeats the mesh creation, the Embree build and the
// scene commit, then releases the scene.
void mesh_build(benchmark::State& state)
{
    auto device = device_t::create();
    auto node = height_field();
    for (auto _ : state) {
        plexo::iptr<i_shape_t> shape;
        mesh_t::create(shape, node, {}, plexo::iptr<i_vertex_displacement_t>(new null_displacement), 1.0f);
        auto geometry = plexo::iptr<i_rtc_geometry_t>::query(shape, iid_rtc_geometry);
        geometry->build(*device);
        RTCScene scene = rtcNewScene(device->get_rtc_device());
        rtcAttachGeometryByID(scene, geometry->get_geometry(), 0);
        rtcCommitScene(scene);
        benchmark::DoNotOptimize(scene);
        rtcReleaseScene(scene);
    }
}

void closest_hit_single(benchmark::State& state)
{
    fixture& f = shared();
    std::size_t k = 0, hits = 0;
    for (auto _ : state) {
        RTCRayHit rh;
        // The ray is copied fresh from the list, and geomID set to invalid so that a miss can be
        // told from a hit afterwards.
        rh.ray = f.rays[k++ & (f.rays.size() - 1)];
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        VORTA_NS::rtcIntersect1(f.scene, &rh);
        hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
    state.counters["hit fraction"] = double(hits) / double(state.iterations());
}

// One packet of N rays per iteration, filled from the same ray list.
template <int N, class Packet>
void closest_hit_packet(benchmark::State& state)
{
    fixture& f = shared();
    std::size_t k = 0;
    // -1 marks every lane active, so all N rays are traced.
    alignas(64) int valid[N];
    for (int& v : valid)
        v = -1;
    // 64-byte alignment meets Embree's requirement for the widest, 16-wide packet.
    alignas(64) Packet p;
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            const RTCRay& r = f.rays[k++ & (f.rays.size() - 1)];
            p.ray.org_x[i] = r.org_x, p.ray.org_y[i] = r.org_y, p.ray.org_z[i] = r.org_z;
            p.ray.dir_x[i] = r.dir_x, p.ray.dir_y[i] = r.dir_y, p.ray.dir_z[i] = r.dir_z;
            p.ray.tnear[i] = 0, p.ray.tfar[i] = r.tfar, p.ray.time[i] = 0;
            p.ray.mask[i] = r.mask, p.ray.id[i] = 0, p.ray.flags[i] = 0;
            p.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
        }
        // if constexpr picks the call at compile time; only N = 4, 8 and 16 are registered.
        if constexpr (N == 4)
            VORTA_NS::rtcIntersect4(valid, f.scene, &p);
        else if constexpr (N == 8)
            VORTA_NS::rtcIntersect8(valid, f.scene, &p);
        else
            VORTA_NS::rtcIntersect16(valid, f.scene, &p);
        benchmark::DoNotOptimize(p.hit.geomID[0]);
    }
    // Items per second counts rays, N per iteration.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * N);
}

// Closest hit and the mesh's surface record.
void hit_record(benchmark::State& state)
{
    fixture& f = shared();
    std::size_t k = 0;
    surface_record_t record;
    for (auto _ : state) {
        RTCRayHit rh;
        rh.ray = f.rays[k++ & (f.rays.size() - 1)];
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        VORTA_NS::rtcIntersect1(f.scene, &rh);
        // A miss leaves record as the last hit filled it, so every iteration still hands
        // DoNotOptimize a record.
        if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID)
            f.shape->fill_surface_record(rh.ray, rh.hit, record);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}

BENCHMARK(mesh_build)->Name("mesh_1M_triangles/build")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(closest_hit_single)->Name("mesh_1M_triangles/closest_hit/single");
BENCHMARK(closest_hit_packet<4, RTCRayHit4>)->Name("mesh_1M_triangles/closest_hit/packet4");
BENCHMARK(closest_hit_packet<8, RTCRayHit8>)->Name("mesh_1M_triangles/closest_hit/packet8");
BENCHMARK(closest_hit_packet<16, RTCRayHit16>)->Name("mesh_1M_triangles/closest_hit/packet16");
BENCHMARK(hit_record)->Name("mesh_1M_triangles/closest_hit_and_record");

} // namespace

BENCHMARK_MAIN();
