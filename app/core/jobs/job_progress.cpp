/*
 * Integer gauge reports for an import and for an asset package's save stage.
 */
#include "app/core/jobs/job_progress.h"

namespace app {

std::int64_t percent_of(float fraction, float scale, float offset)
{
    return static_cast<std::int64_t>((fraction * scale + offset) * 100.0f);
}

bool import_update_cb_t::operator()(float fraction, const std::string& text) const
{
    return dialog->update(percent_of(fraction, scale, offset), text);
}

bool package_save_cb_t::operator()(float fraction) const
{
    // Example: N = 2 gives scale 0.25; saved = 0 and f = 0.5 give (1.5·100)·0.25 = 37.5, reported
    // as 37.
    const float value = ((float(2 * saved + 1) + fraction) * 100.0f) * scale;
    return dialog->update(static_cast<std::int64_t>(value), message);
}

} // namespace app
