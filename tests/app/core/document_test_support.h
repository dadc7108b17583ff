/*
 * Helpers for the document tests. same treats two maps as equal when plexo::any_map_less orders
 * neither before the other. real_device loads one render device from the build's bin folder and
 * shares it. counted_t gives the test doubles their reference counting. failing_device_t forwards
 * to the real device and can be made to refuse renderers, and recording_renderer_t is an inert
 * renderer that keeps every parameter map it receives.
 */
#pragma once

// Shared pieces of the document tests: the render device of the build tree, a device
// whose renderer creation can be made to fail, a renderer that records the parameters
// it is given, and map equality.

#include "render_api/i_device.h"
#include "render_api/loader.h"

#include "plexo/any_compare.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace document_test {

// Equivalence under the ordering: neither map is less than the other.
inline bool same(const plexo::any_map& a, const plexo::any_map& b)
{
    return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a);
}

inline const plexo::iptr<vorta::i_device_t>& real_device()
{
    // A function-local static, created on the first call and shared by every later test in the
    // process.
    static const plexo::iptr<vorta::i_device_t> device = vorta::create_device(LUMIVEX_BIN_DIR);
    return device;
}

// Minimal reference counting for the doubles. query_interface clears the output and answers no for
// every id, and release deletes the object when the count reaches zero, so instances must be
// created with new.
template <class I>
class counted_t : public I {
public:
    bool query_interface(const plexo::guid_t&, void** out) override
    {
        plexo::clear_out(out);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        // The count is kept in a local, since after delete this no member may be read.
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }

private:
    plexo::ref_count_t m_count;
};

// Forwards to the real device; renderer creation throws while `fail_renderer` is set.
class failing_device_t final : public counted_t<vorta::i_device_t> {
public:
    plexo::iptr<vorta::i_scene_t> create_scene(const plexo::iptr<scenix::i_scenix_t>& graph) override
    {
        // Scene creation always goes to the real device, so fail_renderer affects only renderer
        // creation.
        return real_device()->create_scene(graph);
    }
    plexo::iptr<vorta::i_renderer_t> create_renderer(const plexo::any_map& params, const plexo::iptr<vorta::i_scene_t>& scene) override
    {
        if (fail_renderer)
            throw std::runtime_error("renderer refused");
        return real_device()->create_renderer(params, scene);
    }
    // Never reports an error code.
    int take_error() override { return 0; }

    bool fail_renderer = false;
};

// Records every parameter map it is given; everything else does nothing.
class recording_renderer_t final : public counted_t<vorta::i_renderer_t> {
public:
    // Each call is appended in order, so a test can check both how many maps arrived and what each
    // held.
    void set_params(const plexo::any_map& params) override { calls.push_back(params); }
    int add_pass_observer(vorta::pass_observer_t) override { return 0; }
    void remove_pass_observer(int) override {}
    int add_params_observer(vorta::params_observer_t) override { return 0; }
    void remove_params_observer(int) override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    void join() override {}
    void lock() override {}
    void unlock(vorta::progress_t, bool) override {}
    // The stub always reports itself paused and never stopped.
    bool is_paused() override { return true; }
    bool is_stopped() override { return false; }
    std::uint64_t get_pass() override { return 0; }
    vorta::math::vec<int, 2> get_resolution() override { return {}; }
    // These accessors return references, so the empty pointers are kept as members rather than
    // returned as temporaries.
    const std::shared_ptr<vorta::render_buffer_t>& get_render_buffer() override { return m_buffer; }
    const std::shared_ptr<vorta::render_stats_t>& get_render_stats() override { return m_stats; }
    int get_quality() override { return 0; }
    tbb::task_group_context& get_task_group_context() override { return m_context; }
    vorta::ray generate_ray(const vorta::math::vec<float, 2>&, const vorta::math::vec<float, 2>&, float, int) override { return {}; }
    void intersect(const vorta::ray&, vorta::hit_t&) override {}
    vorta::math::box get_scene_bounds() override { return {}; }
    void render_selection_mask(const std::set<std::shared_ptr<scenix::path_node_t>>&, unsigned, const vorta::math::vec<int, 2>&,
                               std::uint8_t*) override
    {
    }
    bool get_object(const plexo::ustring&, plexo::iptr<vorta::i_object_t>&) override { return false; }
    bool get_view_matrix(float, double (&)[16]) override { return false; }
    bool get_projection_matrix(float, double, double, double (&)[16]) override { return false; }

    // Every map passed to set_params, oldest first.
    std::vector<plexo::any_map> calls;

private:
    std::shared_ptr<vorta::render_buffer_t> m_buffer;
    std::shared_ptr<vorta::render_stats_t> m_stats;
    tbb::task_group_context m_context;
};

} // namespace document_test
