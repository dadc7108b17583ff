#pragma once

// The render scene: the render core's mirror of one scene graph. The graph's two
// callbacks only record what changed (dirty bits and changed instance records); the next
// update does the work on the unlocking thread. The scene owns the Embree top-level
// scene into which the instances are attached: instance id i is position i of the
// attached list, id 0 the environment (a null environment when the graph has none).
//
// The dirty bits (scene_dirty) say what the next update redoes; each record's change bits
// (record_change) what it redoes for that record.

#include "vorta_ns.h"

#include "base/i_device.h"
#include "base/i_instance.h"
#include "base/i_scene.h"
#include "lights/emitter_record.h"
#include "lights/light_query.h"
#include "lights/light_sampler.h"
#include "scene/i_scene_cache.h"
#include "scene/path_node_ids.h"

#include "render_api/i_scene.h"
#include "scenix/scenix.h"

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/mem_fun.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace VORTA_NS {

// What the next update redoes for the whole scene.
namespace scene_dirty {
inline constexpr std::uint32_t reattach = 0x01;   // attach the instance list again
inline constexpr std::uint32_t commit = 0x02;     // commit the top-level scene
inline constexpr std::uint32_t transforms = 0x04; // recompute transforms of changed records
inline constexpr std::uint32_t graph = 0x08;      // something in the graph changed
inline constexpr std::uint32_t background = 0x10; // rebuild the background
inline constexpr std::uint32_t emitters = 0x20;   // rebuild the emitter list
inline constexpr std::uint32_t all = 0x3f;
static_assert(all == (reattach | commit | transforms | graph | background | emitters));
} // namespace scene_dirty

// What the next update redoes for one instance record.
namespace record_change {
inline constexpr std::uint32_t transform = 0x1;
inline constexpr std::uint32_t children = 0x2;               // the children were replaced
inline constexpr std::uint32_t params = 0x4;                 // a child's parameters changed: read them again
inline constexpr std::uint32_t contents = children | params; // read the children again
inline constexpr std::uint32_t all = transform | contents;
} // namespace record_change

class scene_t final : public vorta::i_scene_t, public VORTA_NS::i_scene_t {
public:
    // One instancing path node (a transform that places geometry instances, a camera or
    // a light) and what the scene made of it.
    struct instance_t {
        std::shared_ptr<scenix::path_node_t> path_node;
        plexo::iptr<i_instance_t> object; // empty until an update reaches it
        plexo::iptr<i_transform_t> transform;
        shape_key_set shape_keys; // of the shape group `object` was made from
        bool emissive = false;
        std::uint32_t changes = record_change::all;

        const scenix::path_node_t* identity() const noexcept { return path_node.get(); }
        const scenix::path_t& path() const noexcept { return path_node->get_path(); }
    };
    using instance_ptr = std::shared_ptr<instance_t>;
    // Unique by the path node's identity and by its path (in path order).
    // clang-format off
    using registry_t = boost::multi_index_container<
        instance_ptr,
        boost::multi_index::indexed_by<
            boost::multi_index::hashed_unique<
                boost::multi_index::const_mem_fun<instance_t, const scenix::path_node_t*, &instance_t::identity>>,
            boost::multi_index::ordered_unique<
                boost::multi_index::const_mem_fun<instance_t, const scenix::path_t&, &instance_t::path>>>>;
    // clang-format on

    // A scene over `graph`, registered with its callbacks; the public interface holds the
    // one reference.
    static plexo::iptr<vorta::i_scene_t> create(const plexo::iptr<VORTA_NS::i_device_t>& device,
                                                const plexo::iptr<scenix::i_scenix_t>& graph);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    const plexo::iptr<scenix::i_scenix_t>& get_scene_graph() const override { return m_graph; }
    // The scene cache's image for `params`, its levels copied; empty on any failure.
    gilext::tiled_levels_t get_image_levels(const plexo::any_map& params,
                                            const plexo::iptr<plexo::i_unknown_t>& node) override;

    void update(std::function<void(float, const std::string&)> progress, float shutter_open,
                float shutter_close) override;
    void acquire_busy() override { ++m_busy; }
    void release_busy() override { --m_busy; }

    void intersect_records(RTCIntersectArguments& args, RTCRayHit* rays, surface_record_t* records,
                           std::size_t count) const override;
    void intersect_array(RTCIntersectArguments& args, RTCRayHit* rays, std::size_t count) const override;
    void intersect_record(RTCIntersectArguments& args, RTCRayHit& ray, surface_record_t& record) const override;
    void intersect(RTCIntersectArguments& args, RTCRayHit& ray) const override;
    void make_hit_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) const override;
    void occluded(RTCOccludedArguments& args, RTCRay& ray) const override;

    const scene_bounds_t& get_bounds() const override { return m_bounds; }
    const plexo::iptr<i_instance_t>& get_object(std::uint32_t id) const override;
    const plexo::iptr<i_2d_spectrum_t>& get_background() override { return m_background; }
    const plexo::iptr<i_medium_t>& get_medium() override { return m_medium; }
    bool has_lights() const override;
    const std::vector<emitter_record_t>& get_emission_infos() const override { return m_emission_infos; }
    simd::float4 get_constant_vector() const override { return simd::float4(1.0f); }
    float get_constant_a() const override { return 0.0f; }
    float get_constant_b() const override { return 0.0f; }
    float sample_light(scene_light_sample_t& query) const override;
    float emission_pdf(scene_emission_pdf_t& query) const override;
    plexo::iptr<i_instance_t> find_object(const std::vector<plexo::ustring>& path) const override;
    plexo::iptr<i_camera_t> get_camera() override;
    std::shared_ptr<scenix::path_node_t> get_path_node(std::uint32_t id, std::uint32_t geometry) const override;
    const path_node_ids_t& get_path_node_ids() const override { return m_path_node_ids; }

    // State for inspection.
    std::uint32_t dirty() const noexcept { return m_dirty; }
    std::uint64_t busy() const noexcept { return m_busy; }
    const registry_t& instances() const noexcept { return m_instances; }
    const registry_t& changed() const noexcept { return m_changed; }
    std::span<const instance_ptr> attached() const noexcept { return m_attached; }
    const simd::float4& sphere_center() const noexcept { return m_sphere_center; }
    float sphere_radius() const noexcept { return m_sphere_radius; }
    float environment_weight() const noexcept { return m_environment_weight; }
    std::span<const emitter_lookup_t> emitter_keys() const noexcept { return m_emitter_keys; }
    RTCScene rtc_scene() const noexcept { return m_rtc_scene; }
    const plexo::iptr<i_scene_cache_t>& cache() const noexcept { return m_cache; }

private:
    scene_t(const plexo::iptr<VORTA_NS::i_device_t>& device, const plexo::iptr<scenix::i_scenix_t>& graph);
    ~scene_t() override;

    // The two graph callbacks: they only record.
    void on_scenix_changed(scenix::ScenixCallbackType type);
    void on_path_nodes_changed(scenix::PathNodeCallbackType type, const scenix::path_node_set_t& nodes);
    void add_record(const std::shared_ptr<scenix::path_node_t>& node);
    void mark_camera_followers();
    instance_ptr find_record(const scenix::path_t& path) const;

    // The steps of an update.
    struct walk_t;
    void rebuild(walk_t& walk);
    void mark_animated_for_shutter(float shutter_open, float shutter_close);
    void update_transforms(float shutter_open, float shutter_close);
    void update_record(instance_t& record, walk_t& walk);
    void update_geometry_group(instance_t& record, std::span<const scenix::path_node_ptr> range, walk_t& walk);
    void update_camera_holder(instance_t& record, std::span<const scenix::path_node_ptr> range);
    void update_light_holder(instance_t& record, std::span<const scenix::path_node_ptr> range);
    void update_background();
    void detach_instances() noexcept;
    void attach_instances();
    void update_bounds();
    void update_environment_weight();
    void update_emitters();

    // The closest-hit work shared by the record queries.
    void trace(const RTCIntersectArguments& args, RTCRayHit* rays, std::size_t count) const;
    void escape_to_environment(RTCRayHit& ray) const noexcept;
    void complete_record(const RTCRayHit& ray, surface_record_t& record) const;

    plexo::iptr<VORTA_NS::i_device_t> m_device;
    plexo::iptr<scenix::i_scenix_t> m_graph;
    plexo::iptr<scenix::i_scenix_compute_t> m_compute;
    RTCDevice m_rtc_device = nullptr;
    RTCScene m_rtc_scene = nullptr;
    std::uint64_t m_busy = 0;
    registry_t m_instances;
    std::uint32_t m_dirty = scene_dirty::all;
    registry_t m_changed;
    std::vector<instance_ptr> m_attached;
    std::vector<unsigned> m_rtc_ids;  // ids attached to m_rtc_scene
    instance_ptr m_empty_environment; // instance 0 (a null environment) when the graph has none
    path_node_ids_t m_path_node_ids;
    std::vector<emitter_record_t> m_emission_infos;
    std::vector<emitter_lookup_t> m_emitter_keys;
    std::shared_ptr<const light_sampler_t> m_light_sampler;
    float m_environment_weight = 0;
    scene_bounds_t m_bounds;
    simd::float4 m_sphere_center;
    float m_sphere_radius = 0;
    plexo::iptr<i_2d_spectrum_t> m_background;
    plexo::iptr<i_medium_t> m_medium;
    plexo::iptr<i_scene_cache_t> m_cache;
    float m_shutter_open = 0, m_shutter_close = 0; // of the last update
    int m_path_node_callback_id = -1;
    int m_graph_callback_id = -1;
    long m_count = 0;
};

} // namespace VORTA_NS
