#pragma once

// Message boxes asked for by a job on a progress dialog's thread. The toolkit makes windows
// on the GUI thread only, so the box is shown there (through message_box()) while the job
// waits for the answer; on the GUI thread itself it is shown at once.

#include <wx/defs.h>
#include <wx/string.h>

namespace app {

// Same as message_box(); blocks the calling job until the box is answered. Needs the GUI
// thread to run its event loop (the modal progress dialog does).
int job_message_box(const wxString& message, const wxString& caption, long style = wxOK | wxCENTRE);

} // namespace app
