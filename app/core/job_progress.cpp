/*
 * Turns fractions into truncated integer percentages for an import callback and for a plain
 * progress bridge.
 */
#include "app/core/job_progress.h"

namespace app {

std::int64_t percent_of(float fraction, float scale, float offset)
{
    // 0.999 becomes 99.9, which truncates to 99.
    return static_cast<std::int64_t>((fraction * scale + offset) * 100.0f);
}

bool import_update_cb_t::operator()(float fraction, const std::string& text) const
{
    return dialog->update(percent_of(fraction, scale, offset), text);
}

std::function<void(float, const std::string&)> make_progress_bridge(job_progress_t& dialog)
{
    // Holds the dialog by reference and ignores its answer, so cancelling does not stop the
    // caller.
    return [&dialog](float fraction, const std::string& text) { dialog.update(percent_of(fraction), text); };
}

} // namespace app
