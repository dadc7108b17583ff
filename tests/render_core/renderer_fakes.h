/*
 * Provides minimal reference-counted camera, scene and integrator classes that count what the
 * renderer does to them, so tests can drive the renderer's lock, unlock, pause, resume and
 * observer protocol without building geometry. The component template gives the camera and scene
 * their interface lookup and lifetime; the scene answers every ray with no hit and has no lights.
 * The integrator busy-waits for pass_time on each pass, stopping early once a cancel flag it was
 * given turns non-zero. register_test_integrators installs a factory under two renderer type names
 * that records each integrator it builds in last_made, which tests read right after a renderer is
 * created or its type is changed.
 */
#pragma once

// Small stand-ins for the scene, the camera and an integrator, so that the renderer's
// protocol can be driven without a real scene.

#include "ids.h"
#include "integrators/progressive_integrator.h"
#include "renderer/integrator_factory.h"
#include "base/i_instance.h"
#include "base/i_texture.h"
#include "base/i_scene.h"
#include "lights/emitter_record.h"
#include "scene/path_node_ids.h"

#include "render_api/params.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fakes {

using namespace VORTA_NS;

template <class I>
class component : public I {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        // Clears the out pointer first, so a failed query leaves it empty.
        plexo::clear_out(out);
        // Answers the base unknown id and the single id given at construction; every other id
        // returns false.
        if (iid == plexo::iid_unknown || iid == m_iid)
            return plexo::answer<I>(out, this);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        // Keeps the new count in a local before a possible delete, so nothing is read from the
        // object after it is gone.
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }

protected:
    explicit component(const plexo::guid_t& iid) : m_iid(iid) {}

private:
    plexo::guid_t m_iid;
    plexo::ref_count_t m_count;
};

struct camera : component<i_camera_t> {
    camera() : component(VORTA_NS::iid_camera) {}
    // Records the requested resolution and counts calls, then reports 0 and 1 under the text
    // "camera"; the renderer maps these into its camera band of the overall progress.
    void update(std::function<void(float, const std::string&)> progress, const plexo::iptr<i_scene_t>&,
                const vorta::math::vec<int, 2>& res, float, float) override
    {
        resolution = res;
        ++updates;
        progress(0, "camera");
        progress(1, "camera");
    }
    bool get_view_matrix(float, double (&)[16]) override { return false; }
    bool get_projection_matrix(float, double, double, double (&)[16]) override { return false; }

    vorta::math::vec<int, 2> resolution;
    int updates = 0;
};

struct scene : component<i_scene_t> {
    scene() : component(VORTA_NS::iid_scene) {}
    // Counts updates and reports 0, 0.5 and 1 under "scene"; scaled by the renderer into [0, 0.9]
    // they arrive as 0, 0.45 and 0.9.
    void update(std::function<void(float, const std::string&)> progress, float open, float close) override
    {
        ++updates;
        for (float f : {0.0f, 0.5f, 1.0f})
            progress(f, "scene");
    }
    // busy is acquires minus releases, so tests can check the renderer holds the scene exactly
    // while it runs unlocked.
    void acquire_busy() override { ++busy; }
    void release_busy() override { --busy; }
    const plexo::iptr<i_medium_t>& get_medium() override
    {
        // Allocated once and never deleted, so the returned reference stays valid for the rest of
        // the program.
        static const auto* vacuum = new plexo::iptr<i_medium_t>(); // the test scene has no media
        return *vacuum;
    }
    plexo::iptr<i_camera_t> get_camera() override { return current_camera; }

    // The test scene holds nothing: no ray hits anything, there are no lights.
    void intersect_records(RTCIntersectArguments&, RTCRayHit*, surface_record_t*, std::size_t) const override {}
    void intersect_array(RTCIntersectArguments&, RTCRayHit*, std::size_t) const override {}
    void intersect_record(RTCIntersectArguments&, RTCRayHit&, surface_record_t&) const override {}
    void intersect(RTCIntersectArguments&, RTCRayHit&) const override {}
    void make_hit_record(const RTCRay&, const RTCHit&, surface_record_t&) const override {}
    void occluded(RTCOccludedArguments&, RTCRay&) const override {}
    const scene_bounds_t& get_bounds() const override { return bounds; }
    const plexo::iptr<i_instance_t>& get_object(std::uint32_t) const override { return no_object; }
    const plexo::iptr<i_2d_spectrum_t>& get_background() override { return no_background; }
    bool has_lights() const override { return false; }
    const std::vector<emitter_record_t>& get_emission_infos() const override { return no_emitters; }
    simd::float4 get_constant_vector() const override { return simd::float4(1.0f); }
    float get_constant_a() const override { return 0; }
    float get_constant_b() const override { return 0; }
    float sample_light(scene_light_sample_t&) const override { return 0; }
    float emission_pdf(scene_emission_pdf_t&) const override { return 0; }
    plexo::iptr<i_instance_t> find_object(const std::vector<plexo::ustring>&) const override { return {}; }
    std::shared_ptr<scenix::path_node_t> get_path_node(std::uint32_t, std::uint32_t) const override { return {}; }
    const path_node_ids_t& get_path_node_ids() const override { return no_ids; }

    scene_bounds_t bounds;
    plexo::iptr<i_instance_t> no_object;
    plexo::iptr<i_2d_spectrum_t> no_background;
    std::vector<emitter_record_t> no_emitters;
    path_node_ids_t no_ids;

    // Atomic because the stress test changes it from two driving threads at once.
    std::atomic<int> busy{0};
    int updates = 0;
    plexo::iptr<i_camera_t> current_camera;
};

// Renders nothing; a pass takes `pass_time` unless cancelled, and records what it saw.
struct integrator : progressive_integrator_t {
    integrator(const plexo::iptr<i_device_t>& device, const plexo::any_map& params, const plexo::iptr<i_scene_t>& scene)
        : progressive_integrator_t(device, params, scene)
    {
    }

    // Counts every pass, and separately the passes given no cancel flag, which tests use to tell
    // the first pass after an unlock from later ones.
    void render(std::uint64_t, tbb::task_group_context&, const std::atomic<std::uint64_t>* cancel) override
    {
        ++renders;
        if (!cancel)
            ++uncancellable_renders;
        // Yields until pass_time has elapsed or the cancel flag turns non-zero; with the default
        // pass_time of zero the loop ends at once.
        const auto end = std::chrono::steady_clock::now() + pass_time;
        while (std::chrono::steady_clock::now() < end && !(cancel && cancel->load() != 0))
            std::this_thread::yield();
        // Fills the base class's pass counters as if 256 pixels and one sample were rendered.
        pass_pixels = 256;
        pass_samples += 1;
    }

    // Expose protected base-class state to tests; thread_counts adds the two thread counts.
    const medium_stack_t& stack() const { return medium_stack; }
    int thread_counts() const { return thread_count_a + thread_count_b; }
    float clamping_value() const { return clamping; }

    // Atomic because passes run on the render thread while tests read these.
    std::atomic<int> renders{0};
    std::atomic<int> uncancellable_renders{0};
    std::chrono::microseconds pass_time{0};
};

inline plexo::iptr<integrator> make_integrator(const plexo::any_map& params = {}, const plexo::iptr<i_scene_t>& s = {})
{
    return plexo::iptr<integrator>(new integrator({}, params, s));
}

// The integrator the factory made last.
inline std::atomic<integrator*> last_made{nullptr};

// The test integrator answers these renderer types.
inline const plexo::ustring test_type{"test renderer"};

inline void register_test_integrators()
{
    // The same factory answers the test type and the depth renderer type, so set_params can
    // exchange one integrator for another.
    for (const plexo::ustring& type : {test_type, vorta::params::_depth_renderer_})
        register_integrator(type, [](const plexo::iptr<i_device_t>& d, const plexo::any_map& p,
                                     const plexo::iptr<i_scene_t>& s) {
            // last_made holds only the latest integrator, so tests must read it straight after the
            // call that built one.
            auto* made = new integrator(d, p, s);
            last_made = made;
            return plexo::iptr<i_integrator_t>(made);
        });
}

} // namespace fakes
