/*
 * Decides whether a command may restart the render. A flag passes it at once, and a decision less
 * than a second old is reused. A render with no statistics, or with at most a minute accumulated,
 * passes without asking. Otherwise the user is asked, and a process-wide atomic keeps a second
 * question from opening meanwhile.
 */
#include "app/core/commands/restart_question.h"

#include "app/core/commands/command_flags.h"

#include <wx/defs.h>

#include <atomic>
#include <mutex>

namespace app {
namespace {

constexpr std::int64_t one_second = 1'000'000'000;
constexpr std::int64_t one_hour = 3600 * one_second;
constexpr std::int64_t question_threshold = 60 * one_second;

// One question at a time in the whole program: the box's own event loop could deliver
// another command that asks.
std::atomic<bool> question_showing{false};

std::int64_t accumulated_time(const std::shared_ptr<vorta::render_stats_t>& stats)
{
    std::lock_guard lock(stats->mutex);
    return stats->total_time;
}

} // namespace

restart_question_state_t initial_restart_question_state(std::int64_t now)
{
    // Dating the last decision an hour back makes the one-second reuse test fail, so the first
    // command cannot reuse the -1 answer.
    return {now - one_hour, -1};
}

bool confirm_render_restart(int flags, restart_question_state_t& state, const std::shared_ptr<vorta::render_stats_t>& stats,
                            const restart_question_t& question)
{
    const std::int64_t now = question.now();
    if (flags & flag_no_restart_question) {
        state = {now, wxYES};
        return true;
    }
    if (now - state.time < one_second) {
        // The window slides: commands 0.5 s apart keep one answer for as long as they continue,
        // while a 1.5 s pause leads to the later checks again.
        state.time = now;
        return state.answer == wxYES;
    }
    if (!stats || accumulated_time(stats) <= question_threshold)
        return true;
    // exchange returns the previous value, so true means another question is already on screen.
    if (question_showing.exchange(true))
        return false;
    int answer = wxNO;
    try {
        answer = question.ask();
    } catch (...) {
        // Reset before rethrowing, otherwise every later question would be refused.
        question_showing = false;
        throw;
    }
    question_showing = false;
    // The time is read again after the box closes, so the reuse window starts when the user
    // answered.
    state = {question.now(), answer};
    return answer != wxNO;
}

} // namespace app
