#pragma once

// The modal progress window: a title, one line of text, a gauge and, on request, a
// Cancel button. Long whole-document work runs behind it while the user waits.
//
// Job mode: run(job) shows the dialog, starts the job on a thread of its own once the
// modal loop is up, and returns after the loop has ended and the thread has been joined.
// Watch mode: reset(), start the work on some other thread, then wait().
// update() may be called from any thread; every widget change is queued to the GUI
// thread in the order of the reports. Only a final report (the range) or a negative one
// closes the dialog, so a job makes exactly one on every path, failures included.

#include <wx/dialog.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class wxGauge;
class wxStaticText;

namespace app {

class ProgressDialog : public wxDialog {
public:
    // The gauge's own range: reports are scaled to it.
    static constexpr int gauge_range = 10000;

    // Only bit 0 of `flags` counts: a Cancel button (the callers pass the toolkit's
    // progress styles, 7 with and 6 without). The dialog is neither shown nor centred.
    ProgressDialog(const wxString& title, const wxString& message, std::int64_t range, wxWindow* parent, int flags);
    ~ProgressDialog() override;

    // Takes a report while running (and not cancelled); the range or a negative value
    // also closes the dialog. Returns false once the user has cancelled.
    virtual bool update(std::int64_t value, const wxString& message);
    // Runs `job` behind the modal dialog. Returns false when the user cancelled. A job
    // that throws closes the dialog like a negative report, and its exception is thrown
    // again here, on the calling thread, after the job thread has been joined.
    virtual bool run(std::function<void()> job);
    virtual void reset();
    virtual bool wait();

    virtual std::int64_t get_value() const { return m_value; }
    virtual wxString get_message() const;
    virtual std::uint64_t get_range() const { return static_cast<std::uint64_t>(m_range); }
    virtual bool is_running() const { return m_running; }
    virtual bool is_cancelled() const { return m_cancelled; }

    // The gauge position shown for a report (clamped to the gauge, which refuses
    // positions outside its range).
    static int gauge_position(std::int64_t value, std::int64_t range);

    wxGauge* gauge() const { return m_gauge; }
    wxStaticText* message_line() const { return m_message_line; }

private:
    void OnCancel(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void run_job(std::function<void()> job);

    wxStaticText* m_message_line = nullptr;
    wxGauge* m_gauge = nullptr;
    std::atomic<std::int64_t> m_value{0};
    mutable std::mutex m_message_mutex;
    wxString m_message;
    std::int64_t m_range;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_running{false};
    std::function<void()> m_job;
    std::thread m_thread;
    bool m_started = false;
    std::exception_ptr m_job_error;
    std::string m_failed_text; // UTF-8, read by the job's thread
};

} // namespace app
