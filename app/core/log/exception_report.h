#pragma once

// The boxes that tell the user an exception escaped one of the application object's steps
// (its constructor, start-up, exit, destructor or the event loop).

#include <wx/string.h>

#include <exception>

namespace app {

// `prefix` ("Unhandled Exception in OnInit: " and the like) followed by the exception's
// demangled type and ": " with its message for a std::exception; the prefix without its
// trailing ": " for anything else.
wxString exception_report_text(const wxString& prefix, std::exception_ptr exception);

// Shows exception_report_text in a box titled "Message". With `only_std` set, an exception
// that is no std::exception is dropped without a box (the event loop's rule).
void report_exception(const wxString& prefix, std::exception_ptr exception, bool only_std = false);

} // namespace app
