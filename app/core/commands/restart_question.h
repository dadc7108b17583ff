#pragma once

// The long-render question: a command that would restart a render which has accumulated
// more than a minute of passes asks the user first. One answer holds for a run of commands
// less than a second apart (the steps of a drag), the window sliding with every command.

#include "render_api/render_stats.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace app {

// What the question remembers between commands; lives as long as the main window.
struct restart_question_state_t {
    std::int64_t time;   // steady-clock ns of the last decision
    int answer = -1;     // wxYES or wxNO of the last decision, -1 before the first
};

// The state a new main window starts with: a decision an hour ago, so none is reused.
restart_question_state_t initial_restart_question_state(std::int64_t now);

struct restart_question_t {
    std::function<std::int64_t()> now;  // steady-clock nanoseconds
    // Shows the question and returns wxYES or wxNO; runs only when the decision is needed.
    std::function<int()> ask;
};

// True when a command with `flags` may restart the render. `stats` are the statistics of
// the last pass (empty before the first). While a question is showing, a second one is
// refused at once.
bool confirm_render_restart(int flags, restart_question_state_t& state, const std::shared_ptr<vorta::render_stats_t>& stats,
                            const restart_question_t& question);

} // namespace app
