#pragma once

// The end of the program on a termination signal (logout, system shut-down). It ends like
// the close button without its question, and only once no modal dialog is open: a dialog
// runs its own event loop on the stack of the code that showed it, and the main window
// must not be destroyed underneath it (a box takes the main window as its parent, and the
// code after the box goes on with the window). So every open modal dialog is closed first,
// the innermost first and as its close box would close it; each returns to the code that
// showed it; and when the last one has returned, the main window closes. A popup menu runs
// an event loop of its own too: it is taken down first.

#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <vector>

namespace app {

class termination_t : private wxTimer, private wxModalDialogHook, private wxEventFilter {
public:
    // `close_program` closes the main window (or ends the event loop when there is none); it
    // runs once, with no modal dialog open. `grace` is how long a dialog may take to close
    // on its own (a job behind a progress dialog ending after its Cancel) before it is ended
    // as if cancelled.
    explicit termination_t(std::function<void()> close_program,
                           std::chrono::milliseconds grace = std::chrono::seconds(10));
    ~termination_t() override;

    termination_t(const termination_t&) = delete;
    termination_t& operator=(const termination_t&) = delete;

    // Keeps the program open while code that goes on with the main window still runs (the
    // start-up, which carries on after each of its boxes): meanwhile the end closes the
    // dialogs as usual, and it closes the program once no hold is left.
    class hold_t {
    public:
        explicit hold_t(termination_t& end) : end(end) { ++end.holds; }
        ~hold_t() { --end.holds; }
        hold_t(const hold_t&) = delete;
        hold_t& operator=(const hold_t&) = delete;

    private:
        termination_t& end;
    };

    // Starts the end; a second signal while it is under way changes nothing.
    void begin();
    // The modal dialogs between their showing and their return, outermost first.
    const std::vector<wxDialog*>& open_dialogs() const { return open; }
    // The popup menus on screen (a submenu after its menu).
    std::size_t open_popup_menus() const;

private:
    void Notify() override;
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
    // Follows the popup menus through their open and close events.
    int FilterEvent(wxEvent& event) override;

    // One step: takes the popup menus down; or asks the innermost dialog to close, and ends
    // it once its grace is over; or closes the program when neither is open and nothing
    // holds it.
    void step();

    std::function<void()> close_program;
    std::chrono::milliseconds grace;
    std::vector<wxDialog*> open;
    std::vector<wxWeakRef<wxMenu>> popups; // weak: a menu may go without its close event
    wxWeakRef<wxDialog> asked; // the dialog last asked to close
    std::chrono::steady_clock::time_point asked_at;
    int holds = 0;
    bool ending = false;
    bool closed = false;
};

} // namespace app
