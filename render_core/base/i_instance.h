#pragma once

// Everything placed in the render scene (shape instances, cameras, lights, environments)
// answers this interface: its scene-graph paths and parameters, the instanced object with
// its per-geometry materials and flags, its motion transform, the hit record of a ray that
// reached it, and the light-sampling queries.

#include "vorta_ns.h"

#include "base/light_queries.h"
#include "base/surface_record.h"
#include "math/i_transform.h"
#include "plexo/any_map.h"
#include "rtc/embree.h"
#include "sys/aligned.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace scenix {
struct path_node_t;
}

namespace VORTA_NS {

struct i_scene_t;
struct i_material_t;
struct emitter_record_t;

using path_node_list = std::vector<std::shared_ptr<scenix::path_node_t>>;
using material_list = std::vector<plexo::iptr<i_material_t>>;
using flag_list = sys::aligned_vector<std::uint32_t>;

struct i_instance_t : plexo::i_unknown_t {
    // Appends the object's emitter records for the light BVH.
    virtual void add_emission(i_scene_t& scene, std::vector<emitter_record_t>& records) = 0;
    virtual const path_node_list& get_path_nodes() = 0;
    virtual void set_params(const plexo::any_map& params) = 0;
    virtual const plexo::any_map& get_params() = 0;
    virtual const plexo::iptr<plexo::i_unknown_t>& get_object() = 0;
    virtual const material_list& get_materials() = 0;
    virtual void set_materials(const material_list& materials) = 0;
    // Per-geometry flags; bit 0 hides the geometry from closest-hit queries.
    virtual const flag_list& get_flags() = 0;
    virtual void set_flags(const flag_list& flags) = 0;
    virtual const plexo::iptr<i_transform_t>& get_transform() = 0;
    virtual void set_transform(const plexo::iptr<i_transform_t>& transform) = 0;
    // Fills the hit record of a ray that reached this instance; false when no surface was
    // hit (the environment).
    virtual bool escape(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) = 0;
    virtual void sample_emitter(const light_sample_query_t& query) = 0;
    virtual void eval_emitter(const light_eval_query_t& query) = 0;
    virtual void sample_emission(const emission_sample_query_t& query) = 0;
    virtual void eval_emission(const emission_pdf_query_t& query) = 0;
};

} // namespace VORTA_NS
