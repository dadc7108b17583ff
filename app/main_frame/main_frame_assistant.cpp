// The assistant pane: the welcome text, questions and their streamed answers, links in the
// conversation, the pane's expanding and collapsing, and the Help menu's web pages and
// assistant settings.
//
// One worker at a time (the welcome streamer or a question's transfer) feeds the chat; it
// touches no window, only queues calls to the GUI thread, which run in order, so every
// word and piece shows before the end call that the worker queues last.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/help/assistant_markdown.h"
#include "app/core/help/helper_link.h"
#include "app/core/text/display_text.h"
#include "app/core/text/open_with_desktop.h"
#include "app/core/text/read_text_file.h"
#include "app/library/popup_video.h"
#include "app/main_frame/assistant_settings_dialog.h"
#include "app/ui/command_ids.h"
#include "app/update/assistant_transfer.h"

#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/filefn.h>
#include <wx/html/htmlwin.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <exception>
#include <map>

namespace app {
namespace {

using namespace std::chrono_literals;

// Pause after each queued piece of the welcome text, so that it appears word by word.
constexpr auto welcome_word_pause = 50ms;
const char* const welcome_file = "docs/GettingStarted.md";
const char* const getting_started_address = "https://www.lumivex.com/getting-started/";
const char* const discussion_forum_address = "https://www.lumivex.com/forum/";

// Escapes the HTML-special characters and turns newlines into line breaks, so that the user's text
// shows as typed: "a<b\nc" becomes "a&lt;b<br>c".
wxString escape_html(const wxString& text)
{
    wxString out;
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>"; break;
        default: out += c;
        }
    }
    return out;
}

// The commands a conversation link may run, by the name after "cmd://".
int helper_command_id(const std::string& name)
{
    using namespace command_id;
    // Built on the first call; an unknown name gives wxID_NONE, and the link handler then does
    // nothing.
    static const std::map<std::string, int> table = {
        {"file/import-model", import_model},
        {"tools/outliner", outliner},
        {"tools/import-materials-from-images", import_materials_from_images},
        {"tools/save-selected-assets", save_assets},
        {"tools/import-environments", import_environments},
    };
    const auto found = table.find(name);
    return found == table.end() ? wxID_NONE : found->second;
}

void open_web_page(const std::string& address)
{
    wxBusyCursor busy;
    open_with_desktop(address);
}

} // namespace

// ---- The chat page ----

void MainFrame::append_html(const wxString& html, bool scroll)
{
    // The whole conversation is kept as one UTF-8 string, and the page is set again from it on
    // every call. Scrolling to the virtual height brings the newest text into view.
    helper_html += html.utf8_string();
    helper_view->SetPage(wxString::FromUTF8(helper_html));
    if (scroll)
        helper_view->Scroll(0, helper_view->GetVirtualSize().y);
}

void MainFrame::append_markdown(const std::string& markdown, bool scroll) { append_helper_markdown(markdown, scroll); }

void MainFrame::append_helper_markdown(const std::string& text, bool scroll)
{
    // append_answer_markdown works on helper_html together with the answer's markdown and HTML so
    // far. The empty append_html then shows the updated page without adding text.
    append_answer_markdown(helper_html, helper_markdown, helper_answer_html, text);
    append_html(wxString(), scroll);
}

// ---- The welcome ----

void MainFrame::start_helper_welcome()
{
    if (helper_running)
        return; // one worker at a time
    // The input stays disabled and the button reads Stop until end_helper_answer. The answer
    // buffers are cleared so that the welcome starts a fresh answer.
    helper_input->Disable();
    helper_button->SetLabel(_("Stop"));
    helper_button->Enable();
    append_html("<b>Lumivex:</b> ", false);
    helper_markdown.clear();
    helper_answer_html.clear();
    helper_running = true;
    helper_stop = false;
    helper_thread = std::thread([this] { append_helper_welcome(); });
}

void MainFrame::append_helper_welcome()
{
    const wxString text = read_text_file(welcome_file);
    wxString word;
    // The text is split after each space or newline, and each separator stays with its word. "Hi
    // there\n" goes out as "Hi " and then "there\n", 50 ms apart. Stop ends the loop at the next
    // character, and an empty file queues only the end call.
    for (auto it = text.begin(); it != text.end() && !helper_stop; ++it) {
        word += *it;
        const bool last = std::next(it) == text.end();
        if (word.EndsWith(" ") || word.EndsWith("\n") || last) {
            CallAfter([this, piece = word.utf8_string()] { append_helper_markdown(piece, false); });
            word.clear();
            std::this_thread::sleep_for(welcome_word_pause);
        }
    }
    // Queued after every piece, so the answer is closed only once all the pieces are shown, and
    // this also happens after a stop.
    CallAfter([this] { end_helper_answer({}); });
}

// ---- Questions ----

void MainFrame::OnHelperButtonClicked(wxCommandEvent&)
{
    // While a worker runs, the button reads Stop. A click only asks the worker to end, and
    // end_helper_answer restores the controls.
    if (helper_running) {
        helper_stop = true;
        return;
    }
    const wxString question = helper_input->GetValue();
    if (question.empty() || !helper_input->IsEnabled())
        return;
    append_html("<b>You:</b> " + escape_html(question) + "<br><br>", false);
    append_html("<b>Lumivex:</b> ", true);
    // The service is read from the settings for each question. If it is unconfigured, the question
    // and a notice are shown, no worker starts, and the input keeps its text.
    helper_service = assistant_service(application->settings);
    if (!helper_service.configured()) {
        append_html("<i>" + escape_html(_("The assistant is not configured: set its https:// address and key "
                                          "under Help > Assistant Settings.")) +
                        "</i><br><br>",
                    true);
        return;
    }
    helper_input->Clear();
    helper_input->Disable();
    helper_button->SetLabel(_("Stop"));
    helper_markdown.clear();
    helper_answer_html.clear();
    helper_running = true;
    helper_stop = false;
    // The question is copied into the lambda as UTF-8, so the worker never reads the input
    // control.
    helper_thread = std::thread([this, text = question.utf8_string()] { stream_helper_responce(text); });
}

void MainFrame::stream_helper_responce(const std::string& question)
{
    std::string error;
    try {
        // Only this worker touches the id, and only one worker runs at a time.
        if (helper_thread_id.empty())
            helper_thread_id = make_helper_thread_id({});
        // Pieces are queued with scrolling as they arrive, and helper_stop lets the transfer end
        // early. A failure comes back either as the outcome's error or as an exception, and both
        // reach the same end call.
        const assistant_outcome_t outcome = post_assistant_question(
            helper_service, helper_thread_id, question, helper_stop, [this](std::string piece) {
                CallAfter([this, piece = std::move(piece)] { append_helper_markdown(piece, true); });
            });
        error = outcome.error;
    } catch (const std::exception& e) {
        error = std::string("The assistant request failed: ") + e.what();
    }
    CallAfter([this, error] { end_helper_answer(error); });
}

void MainFrame::end_helper_answer(const std::string& error)
{
    // The worker's last step was to queue this call, so the join only waits for the worker to
    // return. After the join, helper_thread can take the next worker.
    std::lock_guard lock(helper_mutex);
    if (helper_thread.joinable())
        helper_thread.join();
    helper_input->Enable();
    helper_button->SetLabel(_("Send"));
    helper_running = false;
    if (!error.empty())
        append_html("<br><font color=\"#c03030\"><i>" + escape_html(display_text(error)) + "</i></font>", false);
    append_html("<br><br>", true);
    // Focus returns to the input only while the main window is active.
    if (IsActive())
        helper_input->SetFocus();
}

// ---- Pane and links ----

void MainFrame::OnCollapsiblePaneChanged(wxCollapsiblePaneEvent& event)
{
    // Skipped so that the pane's own handling goes on. Focus is set after this event, and the
    // expanded state is kept in the settings.
    event.Skip();
    update_scroll_bars();
    const bool expanded = !event.GetCollapsed();
    if (expanded)
        CallAfter([this] { helper_input->SetFocus(); });
    application->merge_settings({{settings_key::helper_expanded, expanded}});
}

void MainFrame::OnHelperLinkClicked(wxHtmlLinkEvent& event)
{
    // Not skipped: the view never follows a link by itself.
    const helper_link_t link = parse_helper_link(event.GetLinkInfo().GetHref().utf8_string());
    // A command link runs only when its name is in the table. Unknown names and links of kind none
    // do nothing.
    switch (link.kind) {
    case helper_link_t::kind_t::command:
        if (const int id = helper_command_id(link.value); id != wxID_NONE) {
            // Runs after this event, outside the view's handling, as if chosen from the menu.
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(this);
            wxPostEvent(this, command);
        }
        break;
    case helper_link_t::kind_t::video: {
        // Videos are looked up under the videos folder of the current working directory. The popup
        // is a child of this window and is shown after this event ends.
        const wxString file = wxGetCwd() + "/videos/" + wxString::FromUTF8(link.value);
        auto* popup = new PopupVideo(this, file);
        popup->SetTitle(file);
        popup->Centre(wxBOTH);
        popup->CallAfter([popup] {
            popup->Show();
            popup->Raise();
        });
        break;
    }
    case helper_link_t::kind_t::web:
        open_web_page(link.value);
        break;
    case helper_link_t::kind_t::none:
        break;
    }
}

// ---- Help menu ----

void MainFrame::OnGettingStarted(wxCommandEvent&) { open_web_page(getting_started_address); }

void MainFrame::OnDiscussionForum(wxCommandEvent&) { open_web_page(discussion_forum_address); }

void MainFrame::OnAssistantSettings(wxCommandEvent&)
{
    // The dialog starts from the stored service. Anything but OK saves nothing; OK merges the
    // address, key and certificate file into the settings together.
    AssistantSettingsDialog dialog(this, assistant_service(application->settings));
    if (dialog.ShowModal() != wxID_OK)
        return;
    const assistant_service_t edited = dialog.edited();
    application->merge_settings({{settings_key::assistant_url, edited.url},
                                 {settings_key::assistant_key, edited.key},
                                 {settings_key::assistant_ca_file, edited.ca_file}});
}

} // namespace app
