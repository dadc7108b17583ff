// The renderer's scene queries: camera rays, picking, the selection mask, the camera's
// matrices, the scene bounds and debug objects. Each holds the scene lock shared.

#include "renderer/renderer.h"

#include "camera/i_sensor.h"
#include "ids.h"
#include "lights/light_bvh_obj.h"
#include "rtc/embree.h"
#include "scene/path_node_ids.h"

#include "render_api/params.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

namespace VORTA_NS {

namespace {

// Used for the open far end of a mask ray and for a miss in intersect.
constexpr float infinity = std::numeric_limits<float>::infinity();

// The ray that hits nothing, for a scene without a camera.
vorta::ray no_camera_ray(int mask)
{
    // A zero-length interval at the origin, carrying back the caller's mask.
    vorta::ray r;
    r.origin = {0.0f, 0.0f, 0.0f};
    r.direction = {1.0f, 1.0f, 1.0f};
    r.tnear = r.tfar = r.time = 0;
    r.mask = mask;
    return r;
}

bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// One camera ray from the rgb sensor into `record` (stride of the record's size).
void camera_ray(i_sensor_rgb_t& sensor, float u, float v, float lu, float lv, float time, RTCRayHit& record)
{
    // Film and lens coordinates go in as two-element arrays; generate_single_ray fills the
    // record's ray.
    const float film[2] = {u, v}, lens[2] = {lu, lv};
    generate_single_ray(sensor, film, lens, time, record);
}

void clear_hit(RTCHit& hit)
{
    hit.Ng_x = hit.Ng_y = hit.Ng_z = 0;
    hit.u = hit.v = 0;
    // Invalid ids mark no hit, so a record that still holds them after the trace missed
    // everything.
    hit.primID = hit.geomID = hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

using pair_list = std::vector<std::pair<std::uint32_t, std::uint32_t>>; // (instance id, geometry id)

pair_list selected_pairs(const i_scene_t& scene, const std::set<std::shared_ptr<scenix::path_node_t>>& selection)
{
    pair_list pairs;
    // Each path node id packs the instance id in its low 32 bits and the geometry id in its high
    // 32 bits; nodes missing from the table are skipped.
    const auto& ids = scene.get_path_node_ids().ids;
    for (const auto& node : selection)
        if (const auto it = ids.find(node); it != ids.end())
            pairs.emplace_back(std::uint32_t(it->second), std::uint32_t(it->second >> 32));
    // Sorted so that each pixel's hit can be looked up with binary_search.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

constexpr int tile_size = 16;

// Renders tiles taken from `next` until none is left.
void render_mask_tiles(const i_scene_t& scene, i_sensor_rgb_t& sensor, const pair_list& pairs,
                       std::atomic<std::uint64_t>& next, unsigned mask, int width, int height, std::uint8_t* out)
{
    // All records of one 16×16 tile, traced in a single array call.
    alignas(32) RTCRayHit records[tile_size * tile_size];
    // Tile counts round up: a 100×40 image gives 7×3 = 21 tiles, the last column 4 pixels wide and
    // the last row 8 high.
    const int tiles_x = (width + tile_size - 1) / tile_size, tiles_y = (height + tile_size - 1) / tile_size;
    const std::uint64_t tiles = std::uint64_t(tiles_x) * std::uint64_t(tiles_y);
    // Each task takes tile indices from the shared counter until it passes the tile count; index 9
    // with 7 columns is tile (2, 1), starting at pixel x 32, y 16.
    for (std::uint64_t tile = next++; tile < tiles; tile = next++) {
        const int x0 = int(tile % tiles_x) * tile_size, y0 = int(tile / tiles_x) * tile_size;
        const int x1 = std::min(x0 + tile_size, width), y1 = std::min(y0 + tile_size, height);
        std::size_t n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++n) {
                RTCRayHit& r = records[n];
                // Pixel centres in [0, 1]: x = 0 of width 100 gives u = 0.005. Lens and time are
                // zero.
                camera_ray(sensor, (float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height), 0, 0, 0, r);
                const bool valid = r.ray.tfar >= r.ray.tnear;
                // The camera's own interval is replaced by [0, ∞) for the mask, so anything along
                // the ray counts.
                r.ray.tnear = 0;
                r.ray.time = 0;
                // A ray the camera could not make stays empty (far below near).
                r.ray.tfar = valid ? infinity : -infinity;
                r.ray.mask = mask;
                r.ray.id = 0;
                r.ray.flags = 0;
                clear_hit(r.hit);
            }
        }
        RTCIntersectArguments args;
        rtcInitIntersectArguments(&args);
        // The rays of a tile come from neighbouring pixels, which the coherent flag tells Embree.
        args.flags = RTC_RAY_QUERY_FLAG_COHERENT;
        scene.intersect_array(args, records, n);
        // n counts from 0 again to read the records in the order they were written.
        n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++n) {
                const RTCHit& h = records[n].hit;
                // A pixel is 255 when its hit's (instance, geometry) pair is selected, and 0
                // otherwise, a miss included.
                const bool selected = h.geomID != RTC_INVALID_GEOMETRY_ID &&
                                      std::binary_search(pairs.begin(), pairs.end(),
                                                         std::make_pair(h.instID[0], h.geomID));
                // Row-major with width bytes per row; the product is taken in size_t so a large
                // image does not overflow int.
                out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = selected ? 255 : 0;
            }
        }
    }
}

} // namespace

vorta::ray renderer_t::generate_ray(const vorta::math::vec<float, 2>& film, const vorta::math::vec<float, 2>& lens,
                                    float time, int mask)
{
    // Shared, so queries run alongside each other but not during preprocess, which holds the lock
    // exclusively.
    std::shared_lock shared(scene_lock);
    const auto camera = scene ? scene->get_camera() : plexo::iptr<i_camera_t>();
    const auto sensor = plexo::iptr<i_sensor_rgb_t>::query(camera, iid_sensor_rgb);
    // Without an rgb sensor the caller gets the ray that hits nothing.
    if (!sensor)
        return no_camera_ray(mask);

    RTCRayHit record;
    camera_ray(*sensor, film[0], film[1], lens[0], lens[1], time, record);
    const RTCRay& s = record.ray;
    // An invalid ray is reported on stdout but still returned as it is; intersect sees nothing
    // along an empty interval.
    if (!finite3(s.org_x, s.org_y, s.org_z) || !finite3(s.dir_x, s.dir_y, s.dir_z) || !(s.tfar >= s.tnear))
        std::cout << "Invalid Ray" << std::endl;

    vorta::ray r;
    r.origin = {s.org_x, s.org_y, s.org_z};
    r.direction = {s.dir_x, s.dir_y, s.dir_z};
    r.tnear = s.tnear;
    r.tfar = s.tfar;
    r.time = s.time;
    r.mask = mask;
    return r;
}

void renderer_t::intersect(const vorta::ray& r, vorta::hit_t& hit)
{
    // The miss result is written first, so every early return leaves t infinite, the position zero
    // and no node.
    hit.position = {0.0f, 0.0f, 0.0f};
    hit.t = infinity;
    hit.node.reset();

    std::shared_lock shared(scene_lock);
    // An empty interval (a camera's invalid ray among them) sees nothing, not even the
    // environment.
    if (!scene || !(r.tfar >= r.tnear))
        return;

    alignas(16) RTCRayHit record;
    record.ray.org_x = r.origin[0];
    record.ray.org_y = r.origin[1];
    record.ray.org_z = r.origin[2];
    record.ray.tnear = r.tnear;
    record.ray.dir_x = r.direction[0];
    record.ray.dir_y = r.direction[1];
    record.ray.dir_z = r.direction[2];
    record.ray.time = r.time;
    record.ray.tfar = r.tfar;
    record.ray.mask = unsigned(r.mask);
    record.ray.id = 0;
    record.ray.flags = 0;
    clear_hit(record.hit);

    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    surface_record_t surface{};
    // Fills the hit and the surface record; the shading normal ns of the surface becomes the hit
    // normal.
    scene->intersect_record(args, record, surface);
    if (record.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return;
    // The scene reports a ray that leaves it as a hit on the environment (instance 0) where
    // it meets the bounding sphere, for the integrators' sake. That sphere is no surface: a
    // pick there would drop or select things on an invisible dome, so it stays a miss and
    // only the flag tells that the ray left the scene.
    hit.on_first_instance = record.hit.instID[0] == 0;
    if (hit.on_first_instance)
        return;

    // After the trace tfar holds the hit distance: t = 2 along (0, 0, 1) from (1, 0, 0) gives the
    // position (1, 0, 2).
    const float t = record.ray.tfar;
    hit.position = {r.origin[0] + t * r.direction[0], r.origin[1] + t * r.direction[1],
                    r.origin[2] + t * r.direction[2]};
    hit.normal = {surface.ns.x(), surface.ns.y(), surface.ns.z()};
    hit.t = t;
    // The node is looked up by the same (instance, geometry) pair that the selection mask uses.
    hit.node = scene->get_path_node(record.hit.instID[0], record.hit.geomID);
}

vorta::math::box renderer_t::get_scene_bounds()
{
    std::shared_lock shared(scene_lock);
    vorta::math::box box;
    // Without a scene the box stays default-constructed.
    if (!scene)
        return box;
    const scene_bounds_t& b = scene->get_bounds();
    box.lower = {b.min.x(), b.min.y(), b.min.z()};
    box.upper = {b.max.x(), b.max.y(), b.max.z()};
    return box;
}

void renderer_t::render_selection_mask(const std::set<std::shared_ptr<scenix::path_node_t>>& selection, unsigned mask,
                                       const vorta::math::vec<int, 2>& size, std::uint8_t* out)
{
    // Negative sizes count as 0, so the memset writes nothing and no tile is made.
    const int width = std::max(size[0], 0), height = std::max(size[1], 0);
    std::shared_lock shared(scene_lock);
    const auto camera = scene ? scene->get_camera() : plexo::iptr<i_camera_t>();
    const auto sensor = plexo::iptr<i_sensor_rgb_t>::query(camera, iid_sensor_rgb);
    if (!sensor) {
        // Without a sensor the whole mask is cleared to 0.
        std::memset(out, 0, std::size_t(width) * std::size_t(height));
        return;
    }
    const pair_list pairs = selected_pairs(*scene, selection);
    std::atomic<std::uint64_t> next{0};
    // The mask's tasks run in a context of their own, not in the renderer's `context`.
    tbb::task_group_context own_context;
    tbb::task_group group(own_context);
    // One task per arena thread, at least one; each takes tiles until none is left, so a task with
    // no tile left returns at once.
    const int tasks = std::max(1, tbb::this_task_arena::max_concurrency());
    for (int i = 0; i < tasks; ++i)
        group.run([&, sensor] { render_mask_tiles(*scene, *sensor, pairs, next, mask, width, height, out); });
    group.wait();
}

bool renderer_t::get_object(const plexo::ustring& name, plexo::iptr<vorta::i_object_t>& out)
{
    std::shared_lock shared(scene_lock);
    // The light BVH object is made here for any integrator; every other name goes to the
    // integrator.
    if (name == vorta::params::_light_bvh_) {
        light_bvh_obj_t::create(out);
        return true;
    }
    return integrator->get_object(name, out);
}

bool renderer_t::get_view_matrix(float time, double (&m)[16])
{
    std::shared_lock shared(scene_lock);
    const auto camera = scene ? scene->get_camera() : plexo::iptr<i_camera_t>();
    // False when there is no camera or the camera's own call returns false.
    return camera && camera->get_view_matrix(time, m);
}

bool renderer_t::get_projection_matrix(float time, double near, double far, double (&m)[16])
{
    std::shared_lock shared(scene_lock);
    const auto camera = scene ? scene->get_camera() : plexo::iptr<i_camera_t>();
    return camera && camera->get_projection_matrix(time, near, far, m);
}

} // namespace VORTA_NS
