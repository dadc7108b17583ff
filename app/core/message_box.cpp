/*
 * Routes message boxes through one process-wide handler that can be replaced. Until a handler is
 * set, or whenever null is passed, the message goes to the error log and wxOK is returned.
 */
#include "app/core/message_box.h"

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

} // namespace

int message_box(const wxString& message, const wxString& caption, long style)
{
    return handler()(message, caption, style);
}

message_box_handler_t set_message_box_handler(message_box_handler_t next)
{
    if (!next)
        next = log_message_box;
    // Returns the previous handler, so a caller can put it back later.
    return std::exchange(handler(), std::move(next));
}

} // namespace app
