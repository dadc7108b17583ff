#pragma once

// The buffer and statistics of the last render pass: the render thread hands them over in
// its pass observer, the GUI thread reads them (status line, long-render question, saving
// the picture). They change hands under a lock, so a reader always gets a whole pair and
// holds its own reference while the next pass replaces them.

#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"

#include <functional>
#include <memory>
#include <mutex>

namespace app {

class last_pass_t {
public:
    void store(std::shared_ptr<vorta::render_buffer_t> buffer, std::shared_ptr<vorta::render_stats_t> stats);

    // Empty until the first pass.
    std::shared_ptr<vorta::render_buffer_t> buffer() const;
    std::shared_ptr<vorta::render_stats_t> stats() const;

private:
    mutable std::mutex mutex;
    std::shared_ptr<vorta::render_buffer_t> m_buffer;
    std::shared_ptr<vorta::render_stats_t> m_stats;
};

// Runs `body`, the work of a pass observer on the render thread. Whatever it throws is
// written to the log (std::cerr) under `what`, and the render thread goes on: the result
// is always true.
bool run_pass_observer(const char* what, const std::function<void()>& body) noexcept;

} // namespace app
