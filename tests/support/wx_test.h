#pragma once

// Helpers for the window tests (main() in wx_test_main.cpp): run the event loop until
// something happens, show a test frame, drive the pointer and keyboard through
// wxUIActionSimulator, read pixels back, and answer modal dialogs from inside their loop.
// Every test runs under a watchdog: a modal dialog still open after the modal timeout is
// ended with wxID_CANCEL and the test fails; a test that runs past the hard limit stops the
// program with its name. wx asserts fail the running test instead of opening a dialog.

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <functional>
#include <string>

namespace wxtest {

// Runs the event loop until done() holds or timeout_ms passed; returns done(). The
// default leaves room for a loaded machine: a wait that succeeds returns at once. This
// limit, the modal ones below and the per-test limit are multiplied by
// LUMIVEX_TEST_TIME_SCALE when it is set (the sanitizer build).
bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000);

// Runs the event loop for about ms milliseconds.
void pump(int ms = 50);

// A plain frame at a fixed screen place, shown and mapped, for widgets under test; the
// pointer waits in the display's far corner.
wxFrame* make_frame(const wxSize& client_size = wxSize(400, 300), const wxPoint& pos = wxPoint(40, 40));

// Destroys a window at once (its children with it), so nothing a test owns is reached by
// the window's handlers after the test ends.
void destroy_now(wxWindow* window);

// Pointer and keyboard through the XTEST simulator, in window client coordinates; each
// waits until the display has delivered the resulting events.
void mouse_move(wxWindow* window, const wxPoint& client);
void mouse_down(wxWindow* window, const wxPoint& client);
void mouse_up(wxWindow* window, const wxPoint& client);
void click(wxWindow* window, const wxPoint& client);
void type_text(const char* text);
void press_key(int keycode);

// Gives window the display's input focus as a window manager would when its window comes
// to the front: raises its top-level window (which, with no window manager under test,
// moves the display's focus there) and, for a child, makes it the focused control. Keys
// sent through the display then reach it wherever the pointer is.
void give_input_focus(wxWindow* window);

// The window's pixels as shown on the display.
wxImage grab_client(wxWindow* window);

// Calls answer with the next modal dialog once it is on screen, from inside its modal
// loop (so answer may drive the dialog and end it). Fails the test when no modal dialog
// appears within timeout_ms.
void answer_next_modal(std::function<void(wxDialog&)> answer, int timeout_ms = 5000);

// How long a modal dialog may stay open before the watchdog ends it (reset to the default
// at the start of every test).
constexpr int default_modal_timeout_ms = 15000;
void set_modal_timeout(int ms);

// For a step that could hang on this thread, where no event loop runs to fail it: from now
// the running test must end within ms, else the program stops, reporting the test failed
// with "<what> within <ms> ms".
void must_finish_within(int ms, const std::string& what);

} // namespace wxtest
