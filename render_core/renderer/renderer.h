#pragma once

// A renderer renders one render scene progressively on its own render thread.
//
// Run state (0 running, 1 paused, 2 stopped) and the lock count are orthogonal: passes
// run only while running and unlocked and not cancelled. `mutex` guards the state, the
// lock count, every pass and the pass-observer calls, so each run-state operation waits
// for a running pass; lock and stop set `cancel` first so that the pass returns early.
// Lock order: `mutex`, then `scene_lock` (inside unlock); the queries take `scene_lock`
// shared only.

#include "base/i_device.h"
#include "base/i_scene.h"
#include "integrators/i_integrator.h"
#include "vorta_ns.h"

#include "render_api/i_renderer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace VORTA_NS {

// The renderer's internal interface: the four base operations only.
struct i_renderer_t : plexo::i_unknown_t {};

class renderer_t final : public VORTA_NS::i_renderer_t, public vorta::i_renderer_t {
public:
    // Copies `params`, makes the integrator (its failures propagate, no renderer is made)
    // and starts the render thread below normal priority. The renderer starts paused
    // with one lock.
    static plexo::iptr<VORTA_NS::i_renderer_t> create(const plexo::iptr<i_device_t>& device,
                                                      const plexo::any_map& params,
                                                      const plexo::iptr<i_scene_t>& scene);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    void set_params(const plexo::any_map& params) override;
    int add_pass_observer(vorta::pass_observer_t observer) override;
    void remove_pass_observer(int id) override;
    int add_params_observer(vorta::params_observer_t observer) override;
    void remove_params_observer(int id) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void join() override;
    void lock() override;
    void unlock(vorta::progress_t progress, bool resume) override;
    bool is_paused() override { return state.load(std::memory_order_acquire) == paused; }
    bool is_stopped() override { return state.load(std::memory_order_acquire) == stopped; }
    std::uint64_t get_pass() override { return integrator->get_pass(); }
    vorta::math::vec<int, 2> get_resolution() override { return integrator->get_resolution(); }
    const std::shared_ptr<vorta::render_buffer_t>& get_render_buffer() override
    {
        return integrator->get_render_buffer();
    }
    const std::shared_ptr<vorta::render_stats_t>& get_render_stats() override { return integrator->get_render_stats(); }
    int get_quality() override { return integrator->get_quality(); }
    tbb::task_group_context& get_task_group_context() override { return context; }

    // Scene queries (renderer_queries.cpp).
    vorta::ray generate_ray(const vorta::math::vec<float, 2>& film, const vorta::math::vec<float, 2>& lens, float time,
                            int mask) override;
    void intersect(const vorta::ray& r, vorta::hit_t& hit) override;
    vorta::math::box get_scene_bounds() override;
    void render_selection_mask(const std::set<std::shared_ptr<scenix::path_node_t>>& selection, unsigned mask,
                               const vorta::math::vec<int, 2>& size, std::uint8_t* out) override;
    bool get_object(const plexo::ustring& name, plexo::iptr<vorta::i_object_t>& out) override;
    bool get_view_matrix(float time, double (&m)[16]) override;
    bool get_projection_matrix(float time, double near, double far, double (&m)[16]) override;

private:
    enum run_state : int { running = 0, paused = 1, stopped = 2 };

    renderer_t(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
               const plexo::iptr<i_scene_t>& scene);
    ~renderer_t() override;

    void render_loop();
    // Runs pass observers in id order; false when one of them stopped the renderer.
    bool notify_pass_observers();
    void preprocess(const vorta::progress_t& progress);
    // Keeps the scene's busy count held exactly while running and unlocked; call with
    // `mutex` held after changing `state` or `lock_count`.
    void sync_busy();
    void wake_render_thread() { wake.notify_all(); }

    plexo::ref_count_t m_count;
    plexo::any_map params;
    plexo::iptr<i_scene_t> scene;
    plexo::iptr<i_integrator_t> integrator;
    plexo::iptr<i_device_t> device;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    tbb::task_group_context context;
    std::atomic<int> state{paused};
    std::uint64_t lock_count = 1;
    std::atomic<std::uint64_t> cancel{0};
    bool busy_held = false;
    std::shared_mutex scene_lock;

    // The observer tables have a lock of their own: `mutex` is held while observers run.
    std::mutex observers_mutex;
    int next_observer_id = 0;
    std::map<int, vorta::pass_observer_t> pass_observers;
    std::map<int, vorta::params_observer_t> params_observers;
};

} // namespace VORTA_NS
