#pragma once

// A preview renderer's render thread, ended on every way out of the render: it stops and
// waits for the thread (an exception may have left it running), so that nothing renders a
// graph while it is taken down, and drops the pass observer, whose reference to the
// renderer would otherwise keep the renderer alive.

#include "render_api/i_renderer.h"

namespace app {

class render_thread_guard_t {
public:
    explicit render_thread_guard_t(const plexo::iptr<vorta::i_renderer_t>& renderer) : m_renderer(renderer) {}
    ~render_thread_guard_t()
    {
        try {
            m_renderer->stop();
            m_renderer->join();
            if (observer_id >= 0)
                m_renderer->remove_pass_observer(observer_id);
        } catch (...) {
        }
    }
    render_thread_guard_t(const render_thread_guard_t&) = delete;
    render_thread_guard_t& operator=(const render_thread_guard_t&) = delete;

    int observer_id = -1;

private:
    plexo::iptr<vorta::i_renderer_t> m_renderer;
};

} // namespace app
