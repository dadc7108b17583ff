#pragma once

// Checks every dialog as it shows: once it is up (after the events already queued), each
// control shown smaller than its least size (its best size, where none was set) means the
// dialog was sized wrongly, and a line says which. Asked for, a line also names every
// dialog shown, with its client size and the controls and buttons checked. The program
// keeps one for its whole run, writing to its log file; LUMIVEX_DIALOG_LOG in the
// environment asks for the line of every dialog.

#include <wx/eventfilter.h>

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace app {

class DialogLayoutCheck : public wxEventFilter {
public:
    using line_writer_t = std::function<void(const std::string& line)>;

    // Registered with the toolkit's event filters for its lifetime.
    DialogLayoutCheck(line_writer_t write_line, bool name_every_dialog);
    ~DialogLayoutCheck() override;
    DialogLayoutCheck(const DialogLayoutCheck&) = delete;
    DialogLayoutCheck& operator=(const DialogLayoutCheck&) = delete;

    int FilterEvent(wxEvent& event) override;

    // The lines for `dialog` as it is now: its own line when `name_dialog`, then one per
    // control below its least size.
    static std::vector<std::string> check(const wxWindow& dialog, bool name_dialog);

private:
    line_writer_t write_line;
    bool name_every_dialog;
};

} // namespace app
