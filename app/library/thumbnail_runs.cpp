/*
 * Runs thumbnail job lists one at a time: a take during a run only queues its list in m_pending,
 * and the running take drains m_pending after its own list. run_scope_t marks the run and, on
 * return or exception, clears the mark and resumes the renderer if take found it unpaused.
 * make_thumbnail_list makes one list and reports whole-list percentages.
 */
#include "app/library/thumbnail_runs.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace app {

namespace {

// Ends a run on every way out, an exception of the job included.
class run_scope_t {
public:
    run_scope_t(bool& running, bool resume_after, const std::function<void()>& resume)
        : m_running(running), m_resume_after(resume_after), m_resume(resume)
    {
        m_running = true;
    }
    ~run_scope_t()
    {
        m_running = false;
        if (m_resume_after)
            m_resume();
    }
    run_scope_t(const run_scope_t&) = delete;
    run_scope_t& operator=(const run_scope_t&) = delete;

private:
    bool& m_running;
    bool m_resume_after;
    const std::function<void()>& m_resume;
};

} // namespace

void thumbnail_runs_t::queue(const thumbnail_job_list_t& jobs)
{
    // A job already pending, or repeated within jobs, is added once.
    for (const auto& job : jobs)
        if (std::find(m_pending.begin(), m_pending.end(), job) == m_pending.end())
            m_pending.push_back(job);
}

void thumbnail_runs_t::take(thumbnail_job_list_t jobs)
{
    // A nested call returns here without refreshing pages; the outer call refreshes them at its
    // end.
    if (m_running) {
        queue(jobs);
        return;
    }
    if (!jobs.empty()) {
        const bool was_paused = m_hooks.is_paused();
        m_hooks.pause();
        run_scope_t scope(m_running, !was_paused, m_hooks.resume);
        while (!jobs.empty()) {
            m_hooks.run(jobs);
            // Each pass takes what was queued in the meantime and leaves m_pending empty; the loop
            // ends on the first pass that finds nothing queued.
            jobs = std::exchange(m_pending, {});
        }
    }
    m_hooks.refresh_pages();
}

void make_thumbnail_list(const thumbnail_job_list_t& jobs, job_progress_t& dialog, const thumbnail_maker_t& make,
                         const std::function<void(const std::string&)>& log)
{
    const double n = double(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto& [item, thumbnail] = jobs[i];
        const std::string message = item.filename().string();
        // With 4 jobs, item 1 reports 25 before it starts; false here means cancelled, so the item
        // is not started.
        if (!dialog.update(std::int64_t(double(i) * 100.0 / n), message))
            break;
        try {
            make(item, thumbnail, [&dialog, i, n, message](float f) {
                const double within = std::clamp(double(f), 0.0, 1.0);
                // Item 1 of 4 at f = 0.5 reports (1 + 0.5) * 100 / 4 = 37.5, truncated to 37.
                return dialog.update(std::int64_t((double(i) + within) * 100.0 / n), message);
            });
        } catch (const std::exception& e) {
            if (log)
                log("Thumbnail of " + item.string() + " not made: " + e.what());
        }
    }
    dialog.update(100, dialog.is_cancelled() ? "Cancelled" : "Done");
}

} // namespace app
