#pragma once

// What a job on a progress dialog's thread sees of its dialog (its reports and the words it
// reports, translated before the job began), and the small callables that turn fractions
// into the dialog's integer reports. The core has no windows: the user interface hands a
// job an adapter over its ProgressDialog; tests hand it a recorder.
//
// Reports truncate toward zero, never round: 0.999 of a range of 100 is 99, so only a
// fraction of exactly 1 makes the final report that closes a dialog.

#include "app/core/jobs/job_texts.h"

#include <cstdint>
#include <functional>
#include <string>

namespace app {

class job_progress_t {
public:
    // Made on the GUI thread, before the job starts: it translates the job's words.
    job_progress_t() : m_texts(job_texts_t::translated()) {}
    virtual ~job_progress_t() = default;
    // A report (value up to the dialog's range, UTF-8 text); false once the user cancelled.
    virtual bool update(std::int64_t value, const std::string& message) = 0;
    virtual bool is_cancelled() const = 0;
    // The words the job reports and shows, translated already: a job translates nothing.
    const job_texts_t& texts() const { return m_texts; }

private:
    job_texts_t m_texts;
};

// Runs `job` behind a progress dialog with a Cancel button (range 100) titled `title`,
// first showing `message`; returns once the job has ended, true when the user cancelled.
using cancellable_job_t = std::function<void(job_progress_t& dialog)>;
using cancellable_job_runner_t = std::function<bool(const std::string& title, const std::string& message, const cancellable_job_t& job)>;

// trunc((fraction × scale + offset) × 100).
std::int64_t percent_of(float fraction, float scale = 1.0f, float offset = 0.0f);

// The progress callback of a model import: reports trunc((fraction × scale + offset) × 100)
// with the importer's text and answers the dialog's result, so that a cancelled dialog
// stops the importer.
struct import_update_cb_t {
    job_progress_t* dialog = nullptr;
    float scale = 1.0f;
    float offset = 0.0f;
    bool operator()(float fraction, const std::string& text) const;
};

// The save callback of an asset package's job. With N assets in the package, scale =
// 1 / (2 × N) and `saved` of them saved so far, the first half of each asset's share of the
// gauge belongs to its import and this fills the second: a fraction f reports
// trunc(((2 × saved + 1 + f) × 100) × scale), in single precision in that order, with the
// name of the asset's source file, and answers the dialog's result.
struct package_save_cb_t {
    job_progress_t* dialog = nullptr;
    std::uint64_t saved = 0;
    float scale = 1.0f;
    std::string message;
    bool operator()(float fraction) const;
};

} // namespace app
