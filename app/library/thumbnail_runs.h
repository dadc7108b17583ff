#pragma once

// The thumbnail runs of the library, one at a time. A job list can reach the GUI thread
// while an earlier list's progress dialog runs its modal loop; it is then kept (items the
// kept lists already hold once) and made by the running run after its own list, so no
// item's thumbnail is ever written by two jobs at once. Only the outermost run pauses the
// renderer, and it resumes it only when it was running before.

#include "app/core/jobs/job_progress.h"
#include "app/library/library_scan.h"

#include <functional>

namespace app {

class thumbnail_runs_t {
public:
    struct hooks_t {
        std::function<bool()> is_paused;
        std::function<void()> pause;
        std::function<void()> resume;
        std::function<void(const thumbnail_job_list_t&)> run; // makes the list behind its dialog
        std::function<void()> refresh_pages;
    };

    explicit thumbnail_runs_t(hooks_t hooks) : m_hooks(std::move(hooks)) {}

    // A finished scan's list. Empty: the pages are refreshed and the renderer is not touched.
    void take(thumbnail_job_list_t jobs);
    bool running() const { return m_running; }

private:
    void queue(const thumbnail_job_list_t& jobs);

    hooks_t m_hooks;
    bool m_running = false;
    thumbnail_job_list_t m_pending;
};

// Makes one list on a progress dialog's thread: each item reported by its file name, then
// made with `make` (item, thumbnail, progress within the item 0 … 1). An item that fails is
// logged with its path and skipped; a cancel stops after the item under way. The last
// report is always (100, "Cancelled") or (100, "Done").
using thumbnail_maker_t = std::function<void(const boost::filesystem::path&, const boost::filesystem::path&, std::function<bool(float)>)>;
void make_thumbnail_list(const thumbnail_job_list_t& jobs, job_progress_t& dialog, const thumbnail_maker_t& make,
                         const std::function<void(const std::string&)>& log);

} // namespace app
