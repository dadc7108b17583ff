// Members of the main window whose behaviour is not built yet. Each group moves out to its
// own source file when it is built, and its commands leave pending_command_ids.
//
// Until then a handler does nothing: its menu item and tool are disabled, and the few that
// can still be reached (shortcuts of the key filter, mouse events, the pane's toggle) have
// no effect; mouse and pane events go on to their default handling. Every other member
// throws std::logic_error, so a caller never mistakes it for working.

#include "app/main_frame/main_frame.h"

#include "app/main_frame/main_frame_ids.h"

#include <wx/collpane.h>
#include <wx/html/htmlwin.h>

#include <stdexcept>

namespace app {
namespace {

[[noreturn]] void not_built(const char* member)
{
    throw std::logic_error(std::string("MainFrame::") + member + " is not available in this build");
}

} // namespace

std::vector<int> pending_command_ids()
{
    using namespace command_id;
    return {
        // Library, materials, scatter, hair, animation, downloads.
        create_hair_patch,
        // Assistant and help pages.
        getting_started, discussion_forum,
    };
}


// ---- Library, materials, scatter, hair, animation, downloads ----
void MainFrame::OnCreateHairPatch(wxCommandEvent&) {}

// ---- Assistant ----
// Queued by the constructor; the pane's field and button stay disabled until it exists.
void MainFrame::start_helper_welcome() {}
void MainFrame::stream_helper_responce(const std::string&) { not_built("stream_helper_responce"); }
void MainFrame::append_html(const wxString&, bool) { not_built("append_html"); }
void MainFrame::append_markdown(const std::string&, bool) { not_built("append_markdown"); }
void MainFrame::append_helper_markdown(const std::string&, bool) { not_built("append_helper_markdown"); }
void MainFrame::append_helper_welcome() { not_built("append_helper_welcome"); }
void MainFrame::OnCollapsiblePaneChanged(wxCollapsiblePaneEvent& event) { event.Skip(); }
void MainFrame::OnHelperButtonClicked(wxCommandEvent&) {}
void MainFrame::OnHelperLinkClicked(wxHtmlLinkEvent& event) { event.Skip(); }
void MainFrame::OnGettingStarted(wxCommandEvent&) {}
void MainFrame::OnDiscussionForum(wxCommandEvent&) {}

} // namespace app
