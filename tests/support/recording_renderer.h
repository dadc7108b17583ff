#pragma once

// A renderer without a render core for tests of the main window's logic: it records the
// calls that change its run state (lock, unlock with its progress and resume, pause,
// resume), keeps its observers for the test to call, and answers queries from fields the
// test sets.

#include "support/ref_counted.h"

#include "render_api/i_renderer.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class recording_renderer : public ref_counted<vorta::i_renderer_t> {
public:
    // Points at own_log unless the test aims it at a vector of its own, for example one shared
    // with other recorders so all calls land in one order.
    std::vector<std::string>* log = &own_log;
    std::vector<std::string> own_log;
    // Reports the next unlock sends to its progress callback.
    std::vector<std::pair<float, std::string>> unlock_reports;
    // Lock adds one and unlock takes one away, so zero means the locks were matched; an unpaired
    // unlock leaves it negative.
    int locks = 0;
    bool paused = false;
    vorta::math::vec<int, 2> resolution{256, 256};
    int quality = 0;
    std::vector<vorta::pass_observer_t> pass_observers;
    std::vector<vorta::params_observer_t> params_observers;
    std::shared_ptr<vorta::render_buffer_t> buffer;
    std::shared_ptr<vorta::render_stats_t> stats;
    tbb::task_group_context context;
    int masks_rendered = 0;

    bool query_interface(const plexo::guid_t&, void**) override { return false; }
    void set_params(const plexo::any_map&) override { log->push_back("set_params"); }
    int add_pass_observer(vorta::pass_observer_t observer) override
    {
        pass_observers.push_back(std::move(observer));
        // The first observer gets id 0, the second 1.
        return int(pass_observers.size()) - 1;
    }
    // The slot is set to null rather than erased, so later ids keep their index; a test calling
    // observers must skip null entries, and at() throws for an id never handed out.
    void remove_pass_observer(int id) override { pass_observers.at(std::size_t(id)) = nullptr; }
    int add_params_observer(vorta::params_observer_t observer) override
    {
        params_observers.push_back(std::move(observer));
        return int(params_observers.size()) - 1;
    }
    void remove_params_observer(int id) override { params_observers.at(std::size_t(id)) = nullptr; }
    void pause() override
    {
        log->push_back("pause");
        paused = true;
    }
    void resume() override
    {
        log->push_back("resume");
        paused = false;
    }
    void stop() override { log->push_back("stop"); }
    void join() override {}
    void lock() override
    {
        log->push_back("lock");
        ++locks;
    }
    void unlock(vorta::progress_t progress, bool resume) override
    {
        // With a progress callback and resume true the entry reads "unlock progress resume"; with
        // neither it reads "unlock".
        std::string entry = "unlock";
        if (progress)
            entry += " progress";
        if (resume)
            entry += " resume";
        log->push_back(entry);
        --locks;
        // Reports go out after the entry is logged, in the order of unlock_reports.
        if (progress)
            for (const auto& [fraction, text] : unlock_reports)
                progress(fraction, text);
        // Clears paused without logging "resume", so the log shows only the unlock entry.
        if (resume)
            paused = false;
    }
    bool is_paused() override { return paused; }
    bool is_stopped() override { return false; }
    std::uint64_t get_pass() override { return 0; }
    vorta::math::vec<int, 2> get_resolution() override { return resolution; }
    const std::shared_ptr<vorta::render_buffer_t>& get_render_buffer() override { return buffer; }
    const std::shared_ptr<vorta::render_stats_t>& get_render_stats() override { return stats; }
    int get_quality() override { return quality; }
    tbb::task_group_context& get_task_group_context() override { return context; }
    vorta::ray generate_ray(const vorta::math::vec<float, 2>&, const vorta::math::vec<float, 2>&, float, int) override
    {
        return vorta::ray{};
    }
    void intersect(const vorta::ray&, vorta::hit_t&) override {}
    vorta::math::box get_scene_bounds() override { return vorta::math::box{}; }
    // Marks the mask's first byte, so that a test sees which size was asked for.
    void render_selection_mask(const std::set<std::shared_ptr<scenix::path_node_t>>&, unsigned,
                               const vorta::math::vec<int, 2>& size, std::uint8_t* out) override
    {
        ++masks_rendered;
        // An empty size writes nothing, so `out` may then be null.
        if (size[0] > 0 && size[1] > 0)
            std::memset(out, 255, 1);
    }
    bool get_object(const plexo::ustring&, plexo::iptr<vorta::i_object_t>&) override { return false; }
    bool get_view_matrix(float, double (&)[16]) override { return false; }
    bool get_projection_matrix(float, double, double, double (&)[16]) override { return false; }
};

} // namespace test_support
