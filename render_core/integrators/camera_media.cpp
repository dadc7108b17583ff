#include "integrators/camera_media.h"

#include "base/i_instance.h"
#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/i_scene.h"
#include "camera/i_sensor.h"
#include "ids.h"
#include "scene/scene_query_context.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VORTA_NS {

namespace {

struct surface_query_context_t {
    scene_query_context_t query; // first: the filter receives this address
    std::vector<camera_surface_t>* surfaces = nullptr;
};

// Records every visible candidate with the medium behind it and rejects it, so that the
// occlusion query runs along the whole ray.
void record_surface(const RTCFilterFunctionNArguments* args)
{
    auto* context = reinterpret_cast<surface_query_context_t*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        args->valid[i] = 0;
        const unsigned instance = RTCHitN_instID(args->hit, args->N, i, 0);
        const unsigned geometry = RTCHitN_geomID(args->hit, args->N, i);
        const auto& object = context->query.scene->get_object(instance);
        if (!object)
            continue;
        const auto& flags = object->get_flags();
        if (geometry < flags.size() && (flags[geometry] & 1u))
            continue;
        const auto& materials = object->get_materials();
        if (geometry >= materials.size() || !materials[geometry])
            continue;
        i_medium_t* medium = materials[geometry]->get_medium().get();
        if (!medium)
            continue;
        context->surfaces->push_back({RTCRayN_tfar(args->ray, args->N, i), static_cast<const void*>(object.get()),
                                      medium, medium->get_precedence()});
    }
}

// A ray through an edge shared by two triangles of one surface meets both: such repeats
// (same object and medium at the same distance) count as one crossing, or the object would
// be entered and left at once.
void drop_edge_repeats(std::vector<camera_surface_t>& surfaces, std::size_t first)
{
    std::stable_sort(surfaces.begin() + std::ptrdiff_t(first), surfaces.end(),
                     [](const camera_surface_t& a, const camera_surface_t& b) { return a.distance < b.distance; });
    const auto repeat = [](const camera_surface_t& a, const camera_surface_t& b) {
        return a.object == b.object && a.medium == b.medium &&
               std::abs(a.distance - b.distance) <= 1e-5f * std::max(1.0f, std::abs(a.distance));
    };
    surfaces.erase(std::unique(surfaces.begin() + std::ptrdiff_t(first), surfaces.end(), repeat), surfaces.end());
}

void collect_along(const i_scene_t& scene, RTCRay ray, std::vector<camera_surface_t>& out)
{
    surface_query_context_t context;
    rtcInitRayQueryContext(&context.query.context);
    context.query.scene = &scene;
    context.query.filter = record_surface;
    context.surfaces = &out;
    RTCOccludedArguments args;
    rtcInitOccludedArguments(&args);
    args.context = &context.query.context;
    args.filter = record_surface;
    const std::size_t first = out.size();
    scene.occluded(args, ray);
    drop_edge_repeats(out, first);
}

} // namespace

void collect_camera_surfaces(const i_scene_t& scene, i_camera_t& camera, std::vector<camera_surface_t>& forward,
                             std::vector<camera_surface_t>& backward)
{
    const auto sensor = plexo::iptr<i_sensor_rgb_t>::query(plexo::iptr<i_camera_t>(&camera), iid_sensor_rgb);
    if (!sensor)
        return;
    const float centre[2] = {0.5f, 0.5f};
    RTCRayHit record{};
    generate_single_ray(*sensor, centre, centre, 0.0f, record);
    RTCRay ray = record.ray;
    if (!(ray.tfar >= ray.tnear))
        return; // the camera cannot make rays
    ray.tnear = 0.0f;
    ray.tfar = std::numeric_limits<float>::infinity();
    ray.mask = ~0u;
    collect_along(scene, ray, forward);
    ray.dir_x = -ray.dir_x, ray.dir_y = -ray.dir_y, ray.dir_z = -ray.dir_z;
    collect_along(scene, ray, backward);
}

} // namespace VORTA_NS
