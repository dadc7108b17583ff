#include "app/core/render/last_pass.h"

#include "app/core/log/exception_report.h"

#include <iostream>

namespace app {

void last_pass_t::store(std::shared_ptr<vorta::render_buffer_t> buffer, std::shared_ptr<vorta::render_stats_t> stats)
{
    std::lock_guard lock(mutex);
    // The previous pair is released outside the lock: its last reference may be ours.
    m_buffer.swap(buffer);
    m_stats.swap(stats);
}

std::shared_ptr<vorta::render_buffer_t> last_pass_t::buffer() const
{
    std::lock_guard lock(mutex);
    return m_buffer;
}

std::shared_ptr<vorta::render_stats_t> last_pass_t::stats() const
{
    std::lock_guard lock(mutex);
    return m_stats;
}

bool run_pass_observer(const char* what, const std::function<void()>& body) noexcept
{
    try {
        body();
    } catch (...) {
        try {
            std::cerr << exception_report_text(wxString(what) + ": ", std::current_exception()).ToStdString(wxConvUTF8)
                      << std::endl;
        } catch (...) {
            // Nothing more can be told; the render thread must go on all the same.
        }
    }
    return true;
}

} // namespace app
