#include "app/core/edit/gesture_reports.h"

#include <utility>

namespace app {

bool gesture_reports_t::live(const report_t& report)
{
    if (m_reporting)
        return true;
    m_refused = false;
    bool taken = false;
    {
        struct reporting_t {
            bool& flag;
            ~reporting_t() { flag = false; }
        } const scope{m_reporting = true};
        taken = report();
    }
    report_t waiting = std::exchange(m_waiting, nullptr);
    if (!taken) {
        // The refusal ends the gesture: the end that came meanwhile goes unreported, one
        // still to come is skipped.
        m_refused = !waiting;
        return false;
    }
    if (waiting)
        final(waiting);
    return true;
}

bool gesture_reports_t::final(const report_t& report)
{
    if (m_reporting) {
        m_waiting = report;
        return true;
    }
    if (std::exchange(m_refused, false))
        return false;
    report();
    return true;
}

bool gesture_reports_t::edit(const report_t& live_report, const report_t& final_report)
{
    if (!live(live_report)) {
        // No end follows a refused typed value: the next gesture starts clean.
        m_refused = false;
        return false;
    }
    final(final_report);
    return true;
}

} // namespace app
