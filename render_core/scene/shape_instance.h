#pragma once

#include "vorta_ns.h"

#include "base/instance_state.h"
#include "scene/i_shape_group.h"
#include "shapes/i_rtc_geometry.h"

namespace VORTA_NS {

// A shape group placed in the render scene: one Embree instance geometry with one time
// step per transform sample (spread evenly over the normalised shutter time), the
// materials and invisibility flags of the group's shapes, and the path nodes it stands
// for. Hits on it become world-space hit records; its emissive shapes become emitter
// records. Emission work places the shapes with transform sample 0; only escape follows
// the ray's time.
class shape_instance_t final : public instance_state_t, public i_rtc_geometry_t {
public:
    // Copies the arguments (references taken); not built yet.
    static void create(plexo::iptr<i_instance_t>& out, const path_node_list& path_nodes,
                       const plexo::iptr<i_shape_group_t>& group, const plexo::iptr<i_transform_t>& transform,
                       const material_list& materials, const flag_list& flags);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    // i_instance_t
    void add_emission(i_scene_t& scene, std::vector<emitter_record_t>& records) override;
    void set_params(const plexo::any_map& params) override { m_params = params; }
    // Takes the new transform and, when built, sends its samples to Embree again (the
    // caller commits).
    void set_transform(const plexo::iptr<i_transform_t>& transform) override;
    bool escape(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override;
    // The light-sampling queries, on shape `shape` (or the hit's geometry id) and its
    // material's front or back emission. A next-event sample towards a point gives the
    // radiance over the solid-angle density and is invalid when the sampled side faces
    // away; a hit reports the density of having been sampled so. An emitted ray picks
    // its side by the sides' powers and leaves cosine-distributed about that side's normal.
    void sample_emitter(const light_sample_query_t& query) override;
    void eval_emitter(const light_eval_query_t& query) override;
    void sample_emission(const emission_sample_query_t& query) override;
    void eval_emission(const emission_pdf_query_t& query) override;

    // i_rtc_geometry_t. Embree out-of-memory throws std::bad_alloc, any other Embree
    // error rtc_error_t.
    void build(i_device_t& device) override;
    void release_geometry() override;
    RTCGeometry get_geometry() override { return m_rtc_geometry; }
    void commit() override;
    const displacement_context_t* get_displacement_context() override;

private:
    shape_instance_t(const path_node_list& path_nodes, const plexo::iptr<i_shape_group_t>& group,
                     const plexo::iptr<i_transform_t>& transform, const material_list& materials,
                     const flag_list& flags);
    ~shape_instance_t() override;

    void set_time_steps();
    // Shape `index` of the group with its material, or null when either is missing.
    i_shape_t* emitting_shape(std::int64_t index, i_material_t*& material) const noexcept;

    plexo::iptr<i_shape_group_t> m_group;
    RTCGeometry m_rtc_geometry = nullptr;
    long m_count = 0;
};

} // namespace VORTA_NS
