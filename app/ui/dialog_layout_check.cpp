/*
 * Checks the layout of dialogs as they appear. FilterEvent watches every show event, and for a
 * dialog with children of its own it queues check. check walks all shown descendants through
 * check_children, counting controls and buttons and noting each control smaller than its effective
 * minimum size. The lines it returns go to the writer given at construction.
 */
#include "app/ui/dialog_layout_check.h"

#include <wx/anybutton.h>
#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/event.h>

namespace app {

namespace {

// Filled by check_children across the whole window tree of one dialog.
struct layout_report_t {
    int controls = 0;
    int buttons = 0;
    std::vector<std::string> shortfalls;
};

std::string quoted(const wxString& text) { return "\"" + text.utf8_string() + "\""; }

std::string size_text(const wxSize& size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

// A control by its label, or by its kind when it has none.
std::string control_name(const wxControl& control)
{
    const wxString label = control.GetLabel();
    // The kind is the class name from the toolkit's run-time type info, giving names such as
    // wxButton "OK".
    const std::string kind = wxString(control.GetClassInfo()->GetClassName()).utf8_string();
    return label.empty() ? kind : kind + " " + quoted(label);
}

void check_children(const wxWindow& parent, layout_report_t& report)
{
    for (const wxWindow* child : parent.GetChildren()) {
        // A dialog's own dialogs are checked when they show.
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (const auto* control = dynamic_cast<const wxControl*>(child)) {
            ++report.controls;
            if (dynamic_cast<const wxAnyButton*>(control))
                ++report.buttons;
            const wxSize least = control->GetEffectiveMinSize();
            const wxSize size = control->GetSize();
            // A shortfall in either direction counts, e.g. 60x20 against a least size of 75x20.
            if (size.x < least.x || size.y < least.y)
                report.shortfalls.push_back(control_name(*control) + " is " + size_text(size) + ", less than its least size " +
                                            size_text(least));
        }
        // Recursing into every shown child, controls included, also reaches the parts of composite
        // controls and the controls inside panels.
        check_children(*child, report);
    }
}

} // namespace

DialogLayoutCheck::DialogLayoutCheck(line_writer_t write, bool name_every)
    : write_line(std::move(write)), name_every_dialog(name_every)
{
    wxEvtHandler::AddFilter(this);
}

DialogLayoutCheck::~DialogLayoutCheck()
{
    wxEvtHandler::RemoveFilter(this);
}

int DialogLayoutCheck::FilterEvent(wxEvent& event)
{
    // Only a window that is becoming shown matters; hiding a window also sends wxEVT_SHOW.
    if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown())
        return Event_Skip;
    auto* dialog = wxDynamicCast(event.GetEventObject(), wxDialog);
    // The toolkit's native dialogs (file and folder choosers) hold no controls of its own:
    // GTK lays them out.
    if (!dialog || dialog->GetChildren().empty())
        return Event_Skip;
    // After the layout the show has queued; dropped with the dialog if it goes first.
    dialog->CallAfter([dialog, write = write_line, name = name_every_dialog] {
        for (const std::string& line : check(*dialog, name))
            write(line);
    });
    return Event_Skip;
}

std::vector<std::string> DialogLayoutCheck::check(const wxWindow& dialog, bool name_dialog)
{
    layout_report_t report;
    check_children(dialog, report);
    std::vector<std::string> lines;
    const std::string name = "Dialog " + quoted(dialog.GetLabel());
    if (name_dialog)
        lines.push_back(name + " shown at " + size_text(dialog.GetClientSize()) + ": " + std::to_string(report.controls) +
                        " controls, " + std::to_string(report.buttons) + " buttons");
    for (const std::string& shortfall : report.shortfalls)
        lines.push_back(name + ": " + shortfall);
    return lines;
}

} // namespace app
