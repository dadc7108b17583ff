/*
 * Turns the live and final steps of one edit into execute and record commands, so a whole drag
 * becomes one undo step; run_step sends each step to a target and feeds a declined execute back
 * through refused. The gesture remembers its start, the last state asked for, and the state the
 * scene held before that request.
 */
#include "app/core/edit/edit_gesture.h"

namespace app {

namespace {

gesture_step_t step(gesture_step_t::action_t action, const scenix::map_ptr& from, const scenix::map_ptr& to)
{
    return gesture_step_t{action, from, to};
}

} // namespace

gesture_step_t edit_gesture_t::live(const scenix::map_ptr& current, const scenix::map_ptr& next)
{
    if (!m_dragging) {
        m_dragging = true;
        m_start = current;
        m_last = current;
    }
    // Kept so that refused can roll back to what the scene really holds when an execute is
    // declined.
    m_applied = m_last;
    // A repeated value asks for nothing and leaves m_last as it was.
    if (next == m_last)
        return {};
    m_last = next;
    return step(gesture_step_t::action_t::execute, m_applied, next);
}

gesture_step_t edit_gesture_t::refused()
{
    m_dragging = false;
    // For example, start A, live B, live C declined: m_applied is B, so A→B is recorded.
    m_last = m_applied;
    if (m_applied == m_start)
        return {};
    return step(gesture_step_t::action_t::record, m_start, m_applied);
}

gesture_step_t edit_gesture_t::final(const scenix::map_ptr& current, const scenix::map_ptr& next)
{
    // A lone final (no live step before it) compares with the object as it is now, never with
    // what an earlier gesture left behind.
    if (!m_dragging) {
        if (next == current)
            return {};
        return step(gesture_step_t::action_t::execute_and_record, current, next);
    }
    m_dragging = false;
    const scenix::map_ptr start = m_start;
    if (next == start) {
        // Back where it began: nothing to record, but the scene must hold `next` again.
        if (current == next)
            return {};
        return step(gesture_step_t::action_t::execute, current, next);
    }
    // For example, start A, live steps reaching B, final C: A→C is recorded, and because the scene
    // holds B, B→C is executed first through apply_from.
    gesture_step_t last = step(gesture_step_t::action_t::record, start, next);
    if (current != next)
        last.apply_from = current;
    return last;
}

bool run_step(edit_gesture_t& gesture, gesture_target_t& target, const scenix::map_ptr& current,
              const scenix::map_ptr& next, bool final)
{
    using action_t = gesture_step_t::action_t;
    if (!final) {
        const gesture_step_t live = gesture.live(current, next);
        // Only a live execute can be declined; an empty step counts as taken.
        if (live.action != action_t::execute || target.execute(live.from, live.to))
            return true;
        const gesture_step_t applied = gesture.refused();
        if (applied.action == action_t::record)
            target.record(applied.from, applied.to);
        return false;
    }
    const gesture_step_t last = gesture.final(current, next);
    switch (last.action) {
    case action_t::none: return true;
    case action_t::execute: return target.execute(last.from, last.to);
    case action_t::record:
        // A declined apply leaves the scene at apply_from, so only the part from the start up to
        // it is recorded.
        if (last.apply_from && !target.execute(last.apply_from, last.to)) {
            // Declined: what the live steps applied stays, as one undo step.
            if (last.apply_from != last.from)
                target.record(last.from, last.apply_from);
            return false;
        }
        target.record(last.from, last.to);
        return true;
    case action_t::execute_and_record: return target.execute_and_record(last.from, last.to);
    }
    return true;
}

} // namespace app
