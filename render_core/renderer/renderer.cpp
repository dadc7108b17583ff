/*
 * Implements the progressive renderer: its reference count and interface answers, the run-state
 * and lock operations, parameters, observers and the render thread's loop. Each run-state
 * operation takes `mutex`, changes the state or lock count, brings the scene's busy count in line
 * through sync_busy and wakes the thread. The render thread waits until the renderer is running,
 * unlocked and not cancelled, then runs one pass while still holding `mutex` and hands the
 * integrator's buffer and stats to the pass observers. When the last lock is cleared, unlock
 * restarts the integrator and updates scene, camera and integrator under the exclusive scene lock
 * before passes go on.
 */
#include "renderer/renderer.h"

#include "ids.h"
#include "params/graph_params.h"
#include "params/param_access.h"
#include "renderer/integrator_factory.h"

#include "render_api/ids.h"
#include "render_api/params.h"

#include "os/process.h"

#include <chrono>
#include <stdexcept>
#include <vector>

namespace VORTA_NS {

namespace {

// A progress that maps the sub-step's fraction f to offset + width x f.
vorta::progress_t sub_progress(const vorta::progress_t& progress, float offset, float width)
{
    // The lambda holds its own copy of progress; a null progress turns every report into nothing.
    return [progress, offset, width](float f, const std::string& text) {
        if (progress)
            progress(offset + width * f, text);
    };
}

} // namespace

plexo::iptr<VORTA_NS::i_renderer_t> renderer_t::create(const plexo::iptr<i_device_t>& device,
                                                       const plexo::any_map& params,
                                                       const plexo::iptr<i_scene_t>& scene)
{
    return plexo::iptr<VORTA_NS::i_renderer_t>(
        static_cast<VORTA_NS::i_renderer_t*>(new renderer_t(device, params, scene)));
}

renderer_t::renderer_t(const plexo::iptr<i_device_t>& device_, const plexo::any_map& params_,
                       const plexo::iptr<i_scene_t>& scene_)
    : params(params_), scene(scene_), integrator(make_integrator(device_, params_, scene_)), device(device_)
{
    // The thread starts while the renderer is paused with one lock, so it waits until an unlock
    // and a resume.
    thread = std::thread([this] {
        os::set_current_thread_below_normal();
        render_loop();
    });
}

renderer_t::~renderer_t()
{
    // Stops as stop does, so the loop returns and the join below ends; sync_busy releases the busy
    // count before the thread is joined.
    if (!is_stopped()) {
        cancel.store(1, std::memory_order_release);
        std::lock_guard lock(mutex);
        state.store(stopped, std::memory_order_release);
        sync_busy();
        wake_render_thread();
    }
    if (thread.joinable())
        thread.join();
}

bool renderer_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    // The internal interface and the unknown interface share one answer; vorta's public interface
    // gets the pointer of the other base.
    if (iid == plexo::iid_unknown || iid == VORTA_NS::iid_renderer)
        return plexo::answer<VORTA_NS::i_renderer_t>(out, this);
    if (iid == vorta::iid_renderer)
        return plexo::answer<vorta::i_renderer_t>(out, this);
    return false;
}

long renderer_t::add_ref() { return m_count.increment(); }

long renderer_t::release()
{
    // n is a local, so returning it after delete reads no member.
    const long n = m_count.decrement();
    if (n == 0)
        delete this;
    return n;
}

void renderer_t::set_params(const plexo::any_map& given)
{
    params = graph_params::merge(params, given);
    // Only a type entry that holds a ustring builds a new integrator from the merged map. The old
    // integrator's set_params is then skipped and the params observers are not called.
    if (auto it = given.find(graph_params::_type_); it != given.end() && it->second.type() == typeid(plexo::ustring)) {
        integrator = make_integrator(device, params, scene);
        return;
    }
    bool tone_changed = false;
    integrator->set_params(given, tone_changed);
    if (!tone_changed)
        return;
    // Observers are copied under observers_mutex and called after it is released, so an observer
    // may add or remove observers without deadlock.
    std::vector<vorta::params_observer_t> observers;
    {
        std::lock_guard lock(observers_mutex);
        for (const auto& [id, f] : params_observers)
            observers.push_back(f);
    }
    for (const auto& f : observers)
        f();
}

int renderer_t::add_pass_observer(vorta::pass_observer_t observer)
{
    std::lock_guard lock(observers_mutex);
    pass_observers.emplace(next_observer_id, std::move(observer));
    // Pass and params observers draw ids from one counter, so an id is never in both tables.
    return next_observer_id++;
}

void renderer_t::remove_pass_observer(int id)
{
    std::lock_guard lock(observers_mutex);
    pass_observers.erase(id);
}

int renderer_t::add_params_observer(vorta::params_observer_t observer)
{
    std::lock_guard lock(observers_mutex);
    params_observers.emplace(next_observer_id, std::move(observer));
    return next_observer_id++;
}

void renderer_t::remove_params_observer(int id)
{
    std::lock_guard lock(observers_mutex);
    params_observers.erase(id);
}

void renderer_t::sync_busy()
{
    // Running with lock_count 1 is not active, so a held busy count is released; the call changes
    // nothing when the state matches or there is no scene.
    const bool active = state.load(std::memory_order_relaxed) == running && lock_count == 0;
    if (!scene || active == busy_held)
        return;
    if (active)
        scene->acquire_busy();
    else
        scene->release_busy();
    busy_held = active;
}

void renderer_t::pause()
{
    std::lock_guard lock(mutex);
    if (is_stopped())
        return;
    state.store(paused, std::memory_order_release);
    sync_busy();
    wake_render_thread();
}

void renderer_t::resume()
{
    std::lock_guard lock(mutex);
    // A locked renderer is started with unlock(progress, true), not with resume.
    if (lock_count > 0)
        throw std::runtime_error("Trying to resume a locked renderer!");
    if (is_stopped())
        return;
    state.store(running, std::memory_order_release);
    sync_busy();
    wake_render_thread();
}

void renderer_t::stop()
{
    if (is_stopped())
        return;
    // cancel is set before taking `mutex`, so a running pass, which holds it, returns early and
    // lets the lock be taken.
    cancel.store(1, std::memory_order_release);
    std::lock_guard lock(mutex);
    state.store(stopped, std::memory_order_release);
    sync_busy();
    wake_render_thread();
}

// A second join returns at once: callers that join and then hand the renderer to a guard
// that stops and joins again must get on to releasing what they hold.
void renderer_t::join()
{
    if (thread.joinable())
        thread.join();
}

void renderer_t::lock()
{
    cancel.store(1, std::memory_order_release); // before the mutex: the running pass returns early
    std::lock_guard lock(mutex);
    if (is_stopped())
        return;
    ++lock_count;
    sync_busy();
    wake_render_thread();
}

void renderer_t::unlock(vorta::progress_t progress, bool resume)
{
    std::lock_guard lock(mutex);
    if (is_stopped() || lock_count == 0) // an unlock without a lock changes nothing
        return;
    // Only the last unlock clears cancel and prepares the scene again: with two locks, one unlock
    // leaves passes off and cancel still set.
    if (--lock_count == 0) {
        cancel.store(0, std::memory_order_release);
        integrator->restart();
        preprocess(progress);
    }
    // With resume false the state is kept, so an unlocked but paused renderer stays paused.
    if (resume)
        state.store(running, std::memory_order_release);
    sync_busy();
    wake_render_thread();
}

void renderer_t::preprocess(const vorta::progress_t& progress)
{
    std::unique_lock exclusive(scene_lock);
    float shutter_open = 0, shutter_close = 0;
    // Defaults, used when the map lacks an entry or holds another type: a 1024×512 image and a
    // zero shutter interval.
    vorta::math::vec<int, 2> resolution{1024, 512};
    try_get_param(params, vorta::params::_shutter_open_, shutter_open);
    try_get_param(params, vorta::params::_shutter_close_, shutter_close);
    try_get_param(params, vorta::params::_resolution_, resolution);

    if (progress)
        progress(0, graph_params::tr("Updating..."));
    if (scene) {
        // Progress splits into 0–0.9 for the scene, 0.9–0.95 for the camera and 0.95–1 for the
        // integrator; a camera halfway done reports 0.925.
        scene->update(sub_progress(progress, 0, 0.9f), shutter_open, shutter_close);
        if (auto camera = scene->get_camera()) {
            camera->update(sub_progress(progress, 0.9f, 0.05f), scene, resolution, shutter_open, shutter_close);
            integrator->update(sub_progress(progress, 0.95f, 0.05f), scene, camera, resolution, shutter_open,
                               shutter_close);
        }
    }
    if (progress)
        progress(1, graph_params::tr("Done"));
}

bool renderer_t::notify_pass_observers()
{
    std::vector<vorta::pass_observer_t> observers;
    {
        std::lock_guard lock(observers_mutex);
        observers.reserve(pass_observers.size());
        for (const auto& [id, f] : pass_observers)
            observers.push_back(f);
    }
    // Runs on the render thread with `mutex` held, right after a pass.
    const auto& buffer = integrator->get_render_buffer();
    const auto& stats = integrator->get_render_stats();
    for (const auto& f : observers) {
        if (!f(buffer, stats)) {
            // The scene's busy count stays as it is: the renderer is over.
            state.store(stopped, std::memory_order_release);
            return false;
        }
    }
    return true;
}

void renderer_t::render_loop()
{
    using namespace std::chrono_literals;
    for (;;) {
        std::unique_lock lock(mutex);
        for (;;) {
            const int s = state.load(std::memory_order_acquire);
            if (s == stopped)
                return;
            // All three conditions are read under `mutex`; the 20 ms timeout checks them again
            // even without a notify.
            if (s == running && lock_count == 0 && cancel.load(std::memory_order_acquire) == 0)
                break;
            wake.wait_for(lock, 20ms);
        }
        // The pass runs with `mutex` held and can be cut short through cancel. Observers hear of
        // it only when run_pass returns true, and an observer returning false ends the thread.
        if (integrator->run_pass(context, &cancel) && !notify_pass_observers())
            return;
        // Releasing `mutex` and sleeping 1 ms gives a waiting pause, lock or stop the chance to
        // take it between passes.
        lock.unlock();
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + 1ms);
    }
}

} // namespace VORTA_NS
