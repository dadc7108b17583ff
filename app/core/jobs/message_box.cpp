#include "app/core/jobs/message_box.h"

#include <wx/log.h>

#include <utility>

namespace app {
namespace {

int log_message_box(const wxString& message, const wxString& caption, long)
{
    wxLogError("%s: %s", caption, message);
    return wxOK;
}

message_box_handler_t& handler()
{
    static message_box_handler_t h = log_message_box;
    return h;
}

// Boxes are shown on the GUI thread only, one inside another at most (a box's own
// event loop can run a handler that shows the next).
wxWindow* shown_parent = nullptr;

} // namespace

int message_box(const wxString& message, const wxString& caption, long style)
{
    return message_box(nullptr, message, caption, style);
}

int message_box(wxWindow* parent, const wxString& message, const wxString& caption, long style)
{
    struct parent_scope {
        wxWindow* before;
        explicit parent_scope(wxWindow* window) : before(std::exchange(shown_parent, window)) {}
        ~parent_scope() { shown_parent = before; }
    } scope(parent);
    return handler()(message, caption, style);
}

wxWindow* message_box_parent()
{
    return shown_parent;
}

message_box_handler_t set_message_box_handler(message_box_handler_t next)
{
    if (!next)
        next = log_message_box;
    return std::exchange(handler(), std::move(next));
}

} // namespace app
