#pragma once

// The render scene as the renderer, the camera, the integrators and the lights reach it.
// The scene is updated on the unlocking thread under the renderer's exclusive scene
// lock; its busy count is held while a renderer over it runs. Between updates every
// query only reads and may run on any number of threads.
//
// Instance ids are positions in the scene's list of attached instances; id 0 is the
// environment, and a ray that leaves the scene is reported as a hit on instance 0 at
// the scene's bounding sphere.

#include "vorta_ns.h"

#include "base/i_camera.h"
#include "base/surface_record.h"
#include "plexo/unknown.h"
#include "plexo/ustring.h"
#include "rtc/embree.h"
#include "simd/float4.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scenix {
class path_node_t;
}

namespace VORTA_NS {

struct i_medium_t;
struct i_instance_t;
struct i_2d_spectrum_t;
struct emitter_record_t;     // lights/emitter_record.h
struct path_node_ids_t;      // scene/path_node_ids.h
struct scene_light_sample_t; // lights/light_query.h
struct scene_emission_pdf_t; // lights/light_query.h

// The scene box: two four-lane corners.
struct scene_bounds_t {
    simd::float4 min, max;
};

struct i_scene_t : plexo::i_unknown_t {
    // Brings the scene up to date with its graph for the shutter interval.
    virtual void update(std::function<void(float, const std::string&)> progress, float shutter_open,
                        float shutter_close) = 0;
    virtual void acquire_busy() = 0;
    virtual void release_busy() = 0;

    // Closest hits of `count` rays, each completed to a hit record (a miss becomes a hit
    // on the environment). `args.context`, when set, must be a scene_query_context_t.
    virtual void intersect_records(RTCIntersectArguments& args, RTCRayHit* rays, surface_record_t* records,
                                   std::size_t count) const = 0;
    // Closest hits of `count` rays, Embree's results only.
    virtual void intersect_array(RTCIntersectArguments& args, RTCRayHit* rays, std::size_t count) const = 0;
    // One ray as intersect_records; a ray with a non-finite origin or direction is left
    // as it is, records untouched.
    virtual void intersect_record(RTCIntersectArguments& args, RTCRayHit& ray, surface_record_t& record) const = 0;
    // One ray, Embree's result only, after the same finiteness test.
    virtual void intersect(RTCIntersectArguments& args, RTCRayHit& ray) const = 0;
    // The hit record of a ray that hit something (no fallback, no inst_id).
    virtual void make_hit_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) const = 0;
    // Occlusion of one ray: far becomes -inf when occluded. The caller's filter is kept.
    virtual void occluded(RTCOccludedArguments& args, RTCRay& ray) const = 0;

    virtual const scene_bounds_t& get_bounds() const = 0;
    // The object of attached instance `id` (an id from a hit of the current attachment).
    virtual const plexo::iptr<i_instance_t>& get_object(std::uint32_t id) const = 0;
    virtual const plexo::iptr<i_2d_spectrum_t>& get_background() = 0;
    // The scene's vacuum medium, the outermost medium of every path.
    virtual const plexo::iptr<i_medium_t>& get_medium() = 0;
    // True when the environment or any emitter gives light (after the first update).
    virtual bool has_lights() const = 0;
    virtual const std::vector<emitter_record_t>& get_emission_infos() const = 0;
    virtual simd::float4 get_constant_vector() const = 0;
    virtual float get_constant_a() const = 0;
    virtual float get_constant_b() const = 0;
    // Next-event estimation: picks an emitter (or the environment) and samples it; returns
    // the density (0 for an invalid sample).
    virtual float sample_light(scene_light_sample_t& query) const = 0;
    // The radiance and the next-event density of an emitter that a path hit; returns the
    // density (0 when invalid).
    virtual float emission_pdf(scene_emission_pdf_t& query) const = 0;
    // A new reference to the object of the instancing path node at exactly `path`.
    virtual plexo::iptr<i_instance_t> find_object(const std::vector<plexo::ustring>& path) const = 0;
    // The current camera of the graph; empty without one.
    virtual plexo::iptr<i_camera_t> get_camera() = 0;
    // Path node `geometry` of attached instance `id`.
    virtual std::shared_ptr<scenix::path_node_t> get_path_node(std::uint32_t id, std::uint32_t geometry) const = 0;
    virtual const path_node_ids_t& get_path_node_ids() const = 0;
};

} // namespace VORTA_NS
