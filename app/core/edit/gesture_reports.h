#pragma once

// The reports of one editor row to its page, in the order a gesture allows: live steps,
// then the final step, each gesture ended exactly once. The page may show a modal
// question inside a live report (the long-render question), and the question's own event
// loop can deliver the row's end of the gesture meanwhile (its mouse capture taken, its
// popup deactivated): that end waits until the live report has returned, and goes only
// when the page took the live step — a refused step has ended the gesture already.

#include <functional>

namespace app {

class gesture_reports_t {
public:
    // A report to the page; its answer is whether the page took the step.
    using report_t = std::function<bool()>;

    // A live step: the page's answer. A live step asked for while another one is being
    // reported (from the question's event loop) is dropped; the final step carries the
    // value on.
    bool live(const report_t& report);
    // The end of the gesture: reported at once, after the live report under way, or not at
    // all when the page refused the gesture's last live step (then false).
    bool final(const report_t& report);
    // A whole gesture at once (a typed value): the live step, then, when the page took it,
    // the final one. Answers whether the page took the live step.
    bool edit(const report_t& live_report, const report_t& final_report);

    bool reporting() const { return m_reporting; }

private:
    bool m_reporting = false;
    bool m_refused = false; // the gesture's last live step was refused: its end reports nothing
    report_t m_waiting;     // a final step asked for during a live report
};

} // namespace app
