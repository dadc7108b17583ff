#pragma once

// One edit gesture of an editor row as undoable commands: every live step (a slider
// drag, a typed value before it is committed, a colour picked in an open popup) is
// applied at once and not recorded; the final step records one command from the state
// before the gesture to the state after it, so a whole drag is one undo step.
//
// States are the edited object's parameter map objects. Map objects are interned, so an
// edit that changes nothing gives back the very object in use: "unchanged" is identity.
//
// Each step tells the page what to do (execute, record, both, or nothing); run_step
// carries that out on a command target and feeds the answer back, which is what every
// page does.

#include "scenix/values.h"

namespace app {

// What the page does with the commands a gesture asks for; each command goes from one
// map object to another. execute and execute_and_record answer whether the command ran
// (false: the user declined to restart a long render, and nothing changed).
struct gesture_target_t {
    virtual ~gesture_target_t() = default;
    virtual bool execute(const scenix::map_ptr& from, const scenix::map_ptr& to) = 0;
    virtual void record(const scenix::map_ptr& from, const scenix::map_ptr& to) = 0;
    virtual bool execute_and_record(const scenix::map_ptr& from, const scenix::map_ptr& to) = 0;
};

struct gesture_step_t {
    enum class action_t {
        none,
        execute, // live: applied, not recorded
        record, // already applied: recorded, not executed
        execute_and_record, // one undo step of its own
    };
    action_t action = action_t::none;
    scenix::map_ptr from;
    scenix::map_ptr to;
    // A final step whose value the scene does not hold yet: executed live from this state
    // to `to` before the record.
    scenix::map_ptr apply_from;
};

class edit_gesture_t {
public:
    // A live step to `next`; `current` is the edited object's map object now. The first
    // live step of a gesture starts it from `current`.
    gesture_step_t live(const scenix::map_ptr& current, const scenix::map_ptr& next);

    // The page's answer to a live execute: false ends the gesture. What the steps before
    // the refused one applied is recorded as one command (nothing when there were none).
    gesture_step_t refused();

    // The committed value. After live steps: one record from the gesture's start (when
    // the scene does not already hold `next`, it is first executed from `current`). Without live steps
    // (a slider clicked, a popup closed without a pick): nothing when `next` is `current`,
    // else one executed and recorded command from `current`.
    gesture_step_t final(const scenix::map_ptr& current, const scenix::map_ptr& next);

    bool dragging() const { return m_dragging; }
    // Forgets an open gesture without any step (its document is gone).
    void drop() { *this = edit_gesture_t(); }

private:
    bool m_dragging = false;
    scenix::map_ptr m_start;
    scenix::map_ptr m_last; // what the last step asked for
    scenix::map_ptr m_applied; // what the scene held before it
};

// One step carried out on target: the answer a row's change callback returns (false
// when a live or one-shot command was declined).
bool run_step(edit_gesture_t& gesture, gesture_target_t& target, const scenix::map_ptr& current,
              const scenix::map_ptr& next, bool final);

} // namespace app
