#pragma once

// The frame of progressive rendering: a pass counter that restarts on setting changes,
// pass timing into the render statistics, and the media around the camera.

#include "base/path_media.h"
#include "integrators/integrator.h"
#include "vorta_ns.h"

#include <map>
#include <vector>

namespace VORTA_NS {

// A surface crossed by a ray from the camera.
struct camera_surface_t {
    float distance;
    const void* object;       // identity of the instance object
    const i_medium_t* medium; // interior medium of the geometry's material
    int precedence;           // that medium's precedence
};

class progressive_integrator_t : public integrator_t {
public:
    void set_params(const plexo::any_map& params, bool& tone_changed) override;
    void update(std::function<void(float, const std::string&)> progress, const plexo::iptr<i_scene_t>& scene,
                const plexo::iptr<i_camera_t>& camera, const vorta::math::vec<int, 2>& resolution, float shutter_open,
                float shutter_close) override;
    bool run_pass(tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel) override;
    std::uint64_t get_pass() override { return pass.load(std::memory_order_acquire); }
    void restart() override { pass.store(0, std::memory_order_release); }

    const medium_stack_t& get_medium_stack() const { return medium_stack; }

    // Crossing a surface: enters the object's medium under its precedence, or leaves it
    // when the object is already on the stack (an emptied precedence disappears).
    static void toggle(medium_stack_t& stack, int precedence, const void* object, const i_medium_t* medium);

    // The stack of a camera from the surfaces along its forward ray and the opposite
    // ray: the objects crossed both ways enclose the camera and are entered in order of
    // their forward distance, on top of the vacuum.
    static medium_stack_t build_medium_stack(const i_medium_t* vacuum, std::vector<camera_surface_t> forward,
                                             const std::vector<camera_surface_t>& backward);

protected:
    using integrator_t::integrator_t;

    // Renders pass number `pass`; `cancel` is null when the pass must complete. Sets
    // pass_pixels and adds to pass_samples when the film has the full resolution.
    virtual void render(std::uint64_t pass, tbb::task_group_context& context,
                        const std::atomic<std::uint64_t>* cancel) = 0;

    medium_stack_t medium_stack;
    std::atomic<std::uint64_t> pass{0};
    std::uint64_t pass_pixels = 0;
    std::uint64_t pass_samples = 0;
};

} // namespace VORTA_NS
