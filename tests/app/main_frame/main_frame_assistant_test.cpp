// The assistant pane of the real main window: the welcome text, questions streamed from a
// local HTTPS service (trusted only through the "assistant ca file" setting), Stop, errors,
// links in the conversation, the pane's setting and the assistant settings dialog.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/library/popup_video.h"
#include "app/main_frame/assistant_settings_dialog.h"
#include "app/outliner/outliner.h"
#include "app/ui/collapsible_pane.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "main_frame_test_support.h"

#include "app/update/assistant_test_support.h"
#include "app/update/update_test_support.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/filefn.h>
#include <wx/html/htmlwin.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace {

namespace fs = boost::filesystem;
namespace sk = app::settings_key;
using namespace std::chrono_literals;
using update_test::assistant_server_script;
using update_test::fields;
using update_test::hex;
using update_test::https_server_t;
using update_test::read_file;
using update_test::write_file;

// Each test that checks secrecy searches for this exact text in the settings dialog, standard
// output and standard error; the service log holds it only hex-encoded, in field 2 of each POST
// line.
const std::string secret_key = "Qx9-sekrit-Z7";
// Every assistant turn in helper_html begins with this prefix, so expected chats are built as
// label plus the rendered text.
const std::string label = "<b>Lumivex:</b> ";

// The main window in a working folder of its own (the welcome file and the videos folder
// are relative to it), with the assistant service as settings.
class MainFrameAssistantTest : public testing::Test {
protected:
    // Any file request is answered as cancelled so no chooser can block a test, and the working
    // directory moves into a fresh folder with a docs subfolder, where the welcome file and the
    // videos folder are looked up.
    void SetUp() override
    {
        mwtest::use_built_resources();
        app::set_file_chooser([](const app::file_request_t&) { return std::optional<wxString>(); });
        // Kept so TearDown can put the process back where it was.
        old_cwd = wxGetCwd();
        // unique_path replaces each % with a random hex digit, so concurrent runs get separate
        // folders.
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_assistant_%%%%-%%%%");
        fs::create_directories(folder / "docs");
        wxSetWorkingDirectory(wxString::FromUTF8(folder.string()));
        manager.history = std::make_shared<app::recent_files_t>();
    }
    void TearDown() override
    {
        // The window is closed first so that its work has ended before the folder it reads from is
        // removed; the error code keeps remove_all from throwing on a leftover file.
        close();
        app::set_file_chooser({});
        wxSetWorkingDirectory(old_cwd);
        boost::system::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Without this call the welcome file is absent, which MissingWelcomeFileLeavesThePrefix relies
    // on.
    void welcome(const std::string& text) { write_file(folder / "docs" / "GettingStarted.md", text); }

    // Opens the window; its welcome starts streaming.
    void show_frame()
    {
        // Unlike open(), this returns while the welcome is still streaming, so tests can watch the
        // intermediate states.
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(1000, 720), 0, wxDEFAULT_FRAME_STYLE);
        manager.main_frame = frame;
        frame->Show();
    }
    // Words "w0 w1 ..." as the welcome, long enough to be caught while it streams.
    static std::string numbered_words(int count)
    {
        // For example, numbered_words(3) gives "w0 w1 w2 " with a trailing space; 200 words keep
        // the welcome running long enough to be stopped partway.
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "w" + std::to_string(i) + " ";
        return text;
    }

    // Opens the window and waits for the welcome to end.
    void open()
    {
        // ASSERT_NO_FATAL_FAILURE turns a fatal failure inside the helper into a return from
        // open(); the idle check prints the chat if the welcome never ends.
        ASSERT_NO_FATAL_FAILURE(
            mwtest::show_main_frame(manager, frame, wxSize(1000, 720), wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL));
        ASSERT_TRUE(idle()) << frame->helper_html;
    }
    void close()
    {
        if (frame) {
            // The destroy runs under a 10 s watchdog labelled for this step, since destroying the
            // frame waits for its helper work.
            update_test::watchdog_t watchdog(10s, "closing the main window");
            wxtest::destroy_now(frame);
            // Clearing both pointers makes close() a no-op when a test already closed the window
            // before TearDown.
            frame = nullptr;
            manager.main_frame = nullptr;
        }
    }
    bool idle(int timeout_ms = 15000)
    {
        // A reply counts as finished only when all three hold: the worker flag is down, the button
        // is back to Send, and the field accepts input again.
        return wxtest::wait_until(
            [&] {
                return !frame->helper_running && frame->helper_button->GetLabel() == "Send" &&
                       frame->helper_input->IsEnabled();
            },
            timeout_ms);
    }

    void use_server(bool trusted = true)
    {
        // One server serves the whole test, surviving close() and open() pairs, so its log spans
        // several windows.
        if (!server)
            server = std::make_unique<https_server_t>(assistant_server_script);
        manager.settings[sk::assistant_url] = server->base() + "/lx-assistant";
        manager.settings[sk::assistant_key] = secret_key;
        // Without the CA file the service's certificate cannot be verified, and the untrusted case
        // expects no request to reach the server at all.
        if (trusted)
            manager.settings[sk::assistant_ca_file] = server->ca_file();
        else
            manager.settings.erase(sk::assistant_ca_file);
    }
    void answer_with(const std::string& mode, const std::vector<std::string>& pieces = {}, double pause = 0.02)
    {
        // These three files steer the server script: the reply mode, the answer pieces (one
        // hex-encoded piece per line, in order) and the pause in seconds between them.
        write_file(server->file("mode"), mode);
        std::string lines;
        for (const std::string& piece : pieces)
            lines += hex(piece) + "\n";
        write_file(server->file("pieces"), lines);
        write_file(server->file("pause"), std::to_string(pause));
    }

    void press_send()
    {
        // The event goes straight to the button's handler, so the same call acts as Send or Stop
        // depending on the current label.
        wxCommandEvent event(wxEVT_BUTTON, frame->helper_button->GetId());
        event.SetEventObject(frame->helper_button);
        frame->helper_button->GetEventHandler()->ProcessEvent(event);
    }
    // Types the question and presses Enter in the field.
    void ask(const wxString& question)
    {
        // ChangeValue sets the text without a text-changed event; the Enter event that follows is
        // what submits the question.
        frame->helper_input->ChangeValue(question);
        wxCommandEvent event(wxEVT_TEXT_ENTER, frame->helper_input->GetId());
        event.SetEventObject(frame->helper_input);
        frame->helper_input->GetEventHandler()->ProcessEvent(event);
    }
    // The chat after a question answered in the given pieces.
    std::string chat_for(const std::vector<std::string>& pieces)
    {
        // The 0.005 s pause keeps even byte-by-byte answers short, and substr(before) returns only
        // this exchange, starting with the "<b>You:</b> q" line.
        answer_with("stream", pieces, 0.005);
        const std::size_t before = frame->helper_html.size();
        ask("q");
        EXPECT_TRUE(idle());
        return frame->helper_html.substr(before);
    }
    void click_link(const wxString& href)
    {
        // The link event is built and dispatched by hand, so the click takes the same path as one
        // on a link in the rendered conversation.
        wxHtmlLinkEvent event(frame->helper_view->GetId(), wxHtmlLinkInfo(href));
        event.SetEventObject(frame->helper_view);
        frame->helper_view->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<std::string> posts() const
    {
        std::vector<std::string> out;
        // rfind with position 0 only matches at the start, so this keeps lines that begin with
        // POST.
        for (const std::string& line : server->log())
            if (line.rfind("POST", 0) == 0)
                out.push_back(line);
        return out;
    }

    // The manager owns the settings the frame reads, so tests change settings here before opening
    // the window.
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    std::unique_ptr<https_server_t> server;
    wxString old_cwd;
    fs::path folder;
};

TEST_F(MainFrameAssistantTest, WelcomeStreamsWordByWordThenEnds)
{
    welcome("Hello big world");
    show_frame();
    std::vector<std::string> states;
    const auto start = std::chrono::steady_clock::now();
    // Each distinct state of the chat is recorded while polling, so the test can check that the
    // partial texts were shown and not only the final one.
    ASSERT_TRUE(wxtest::wait_until([&] {
        if (states.empty() || states.back() != frame->helper_html)
            states.push_back(frame->helper_html);
        return !frame->helper_running && frame->helper_input->IsEnabled() && frame->helper_button->IsEnabled();
    }));
    // The time is measured from just before the window opens, so it includes all three pauses.
    const auto took = std::chrono::steady_clock::now() - start;
    const std::vector<std::string> words = {label + "Hello</p>\n", label + "Hello big</p>\n",
                                            label + "Hello big world</p>\n"};
    for (const std::string& want : words)
        EXPECT_NE(std::find(states.begin(), states.end(), want), states.end()) << want;
    // The final chat is the last state plus the closing breaks, with the label appearing only
    // once.
    EXPECT_EQ(frame->helper_html, words.back() + "<br><br>");
    // Three pieces, each followed by its 50 ms pause.
    EXPECT_GE(took, 140ms);
    EXPECT_EQ(frame->helper_button->GetLabel(), "Send");
}

// An answer that ends while a box stands over the main window leaves the keyboard in the
// box: taking it into the question field would raise the window over the box.
TEST_F(MainFrameAssistantTest, AnAnswerEndingUnderAModalBoxLeavesTheFocusInTheBox)
{
    welcome(numbered_words(20));
    show_frame();
    // Waiting until the welcome is running makes the box below open while the answer is still in
    // progress.
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->helper_running; }));
    wxWindow* focus_after_answer = nullptr;
    wxButton* ok = nullptr;
    // The handler runs while the box is modal; ok is assigned before ShowModal, so the lambda sees
    // the button.
    wxtest::answer_next_modal([&](wxDialog& box) {
        ok->SetFocus();
        EXPECT_TRUE(idle(10000)) << "the welcome did not end";
        // Extra event processing gives any focus change made at the end of the answer time to take
        // effect before focus is read.
        wxtest::pump(200);
        focus_after_answer = wxWindow::FindFocus();
        box.EndModal(wxID_OK);
    }, 20000);
    wxDialog box(frame, wxID_ANY, "Import Failed");
    ok = new wxButton(&box, wxID_OK, "OK");
    box.ShowModal();
    EXPECT_EQ(focus_after_answer, ok);
}

TEST_F(MainFrameAssistantTest, StopEndsTheWelcomeWithinAWord)
{
    welcome(numbered_words(200));
    show_frame();
    // A word can be followed by a space or, if it is the last word so far, by the closing
    // paragraph tag, so both forms are accepted.
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->helper_html.find("w3 ") != std::string::npos ||
                                                 frame->helper_html.find("w3<") != std::string::npos; }));
    EXPECT_EQ(frame->helper_button->GetLabel(), "Stop");
    EXPECT_FALSE(frame->helper_input->IsEnabled());
    // While the label is Stop, this press stops the welcome instead of sending.
    press_send();
    ASSERT_TRUE(idle(3000));
    // w199 is the last of the 200 words; its absence shows the welcome ended early.
    EXPECT_EQ(frame->helper_html.find("w199"), std::string::npos);
    // The last 8 characters are "<br><br>", so a stopped welcome still closes its turn.
    EXPECT_EQ(frame->helper_html.substr(frame->helper_html.size() - 8), "<br><br>");
}

TEST_F(MainFrameAssistantTest, MissingWelcomeFileLeavesThePrefix)
{
    open();
    // With no welcome file, the turn is just the label and its closing breaks.
    EXPECT_EQ(frame->helper_html, label + "<br><br>");
}

TEST_F(MainFrameAssistantTest, UnconfiguredAssistantSaysSoAndSendsNothing)
{
    open();
    ask("Anyone there?");
    EXPECT_FALSE(frame->helper_running);
    // No thread was ever started, because the missing service setting is detected before any
    // request.
    EXPECT_FALSE(frame->helper_thread.joinable());
    EXPECT_NE(frame->helper_html.find("The assistant is not configured"), std::string::npos);
    EXPECT_NE(frame->helper_html.find("<b>You:</b> Anyone there?<br><br>"), std::string::npos);
    EXPECT_TRUE(frame->helper_input->IsEnabled());
}

TEST_F(MainFrameAssistantTest, QuestionsReachTheServiceAsJsonInOneConversation)
{
    use_server();
    open();
    answer_with("stream", {"It *wor", "ks*."});
    // The question mixes a quote, a backslash, a newline, a control byte and multi-byte UTF-8, so
    // the JSON body must escape each of them; field 7 must still decode to the same UTF-8 bytes.
    const wxString question = wxString::FromUTF8("Quote \" back \\ line\nctl \x01 \xc3\xa9\xe2\x9c\x93");
    ask(question);
    EXPECT_EQ(frame->helper_button->GetLabel(), "Stop");
    EXPECT_FALSE(frame->helper_input->IsEnabled());
    // The field is emptied as soon as the question is sent, before the answer arrives.
    EXPECT_TRUE(frame->helper_input->GetValue().empty());
    ASSERT_TRUE(idle());
    // The emphasis spans the two pieces, so the markdown must be rendered from the text received
    // so far rather than piece by piece.
    EXPECT_NE(frame->helper_html.find(label + "It <em>works</em>.</p>\n<br><br>"), std::string::npos)
        << frame->helper_html;
    ask("second");
    ASSERT_TRUE(idle());

    std::vector<std::string> log = posts();
    ASSERT_EQ(log.size(), 2u);
    // Field positions as the server logs them: 1 path, 2 hex key, 3 content type, 5 body kind, 6
    // conversation id, 7 hex question.
    const std::vector<std::string> first = fields(log[0]), second = fields(log[1]);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[1], "/lx-assistant");
    EXPECT_EQ(first[2], hex(secret_key));
    EXPECT_EQ(first[3], "application/json");
    EXPECT_EQ(first[5], "json");
    EXPECT_EQ(first[7], hex(question.utf8_string()));
    // The id is a bracketed part joined by a dash to a version-4 UUID: the third group starts with
    // 4 and the fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(first[6], std::regex(R"(\[.*\]-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})")))
        << first[6];
    // Both questions from one window share one conversation id.
    EXPECT_EQ(second[6], first[6]);

    // A new start is a new conversation.
    close();
    open();
    // The mode and piece files from earlier still apply, so this question is answered with the
    // same pieces.
    ask("third");
    ASSERT_TRUE(idle());
    log = posts();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(fields(log[2])[6], first[6]);
}

TEST_F(MainFrameAssistantTest, AnswerSplitAtEveryByteShowsAsSentWhole)
{
    use_server();
    // The answer contains multi-byte characters, emphasis and a fenced code block, so a one-byte
    // split cuts through UTF-8 sequences and markdown markers.
    const std::string answer = "Caf\xc3\xa9 *wor" "d* \xe2\x9c\x93\n\n```\ncode \xf0\x9f\x98\x80\n```\n";
    open();
    const std::string whole = chat_for({answer});
    std::vector<std::string> bytes;
    for (char c : answer)
        bytes.emplace_back(1, c);
    // The chat length before the split question lets the view be reset to that point for the pixel
    // comparison.
    const std::size_t before = frame->helper_html.size();
    const std::string split = chat_for(bytes);
    EXPECT_EQ(split, whole);
    EXPECT_NE(whole.find("<em>word</em>"), std::string::npos) << whole;
    wxtest::pump(100);
    const wxImage split_pixels = wxtest::grab_client(frame->helper_view);

    // The view as it shows the same chat with the answer sent whole.
    frame->helper_html.resize(before);
    // The whole-answer chat is appended through the frame's own path, so both images come from the
    // same rendering code.
    frame->append_html(wxString::FromUTF8(whole), true);
    wxtest::pump(100);
    const wxImage whole_pixels = wxtest::grab_client(frame->helper_view);
    ASSERT_EQ(split_pixels.GetSize(), whole_pixels.GetSize());
    // The images are RGB, so width × height × 3 bytes cover every pixel; for example, a 300 × 200
    // view compares 180000 bytes.
    EXPECT_EQ(0, std::memcmp(split_pixels.GetData(), whole_pixels.GetData(),
                             std::size_t(whole_pixels.GetWidth()) * whole_pixels.GetHeight() * 3));

    // An empty answer adds only the closing breaks.
    EXPECT_EQ(chat_for({}), "<b>You:</b> q<br><br>" + label + "<br><br>");
}

TEST_F(MainFrameAssistantTest, FailedRequestsEndWithAnErrorLine)
{
    struct tcase {
        const char* what;
        const char* mode;
        bool trusted;
        std::size_t posts;
    };
    // Expected POST counts: untrusted gives 0, since verification fails before any request is
    // sent; status 500 and redirect give one each.
    for (const tcase& c : {tcase{"untrusted", "stream", false, 0}, tcase{"status 500", "status500", true, 1},
                           tcase{"redirect", "redirect", true, 1}}) {
        use_server(c.trusted);
        server->clear_log();
        // Each case opens its own window so that each starts from a fresh chat, and it is closed
        // at the end of the loop.
        open();
        answer_with(c.mode, {"never shown"});
        ask("q");
        ASSERT_TRUE(idle()) << c.what;
        const std::string& chat = frame->helper_html;
        // Failures end with a red italic line that starts with "The assistant".
        EXPECT_NE(chat.find("<font color=\"#c03030\"><i>The assistant"), std::string::npos) << c.what << chat;
        EXPECT_EQ(chat.find("server error page"), std::string::npos) << c.what;
        // Neither the server's reply text nor the prepared pieces reach the chat on failure.
        EXPECT_EQ(chat.find("never shown"), std::string::npos) << c.what;
        EXPECT_EQ(chat.substr(chat.size() - 8), "<br><br>") << c.what;
        EXPECT_EQ(posts().size(), c.posts) << c.what;
        // The whole log equals the POST count, so the redirect was not followed with a second
        // request.
        EXPECT_EQ(server->log().size(), c.posts) << c.what;
        close();
    }
}

TEST_F(MainFrameAssistantTest, StopKeepsTheTextAndWorksOnASilentServer)
{
    use_server();
    open();
    // Pauses of 0.3 s spread the eight pieces over about 2.4 s, leaving time to press Stop right
    // after "two" arrives.
    answer_with("stream", {"one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight"}, 0.3);
    ask("q");
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->helper_html.find("two") != std::string::npos; }));
    press_send();
    // The stop flag is raised while the button event is handled, before the worker notices it.
    EXPECT_TRUE(frame->helper_stop);
    ASSERT_TRUE(idle());
    EXPECT_NE(frame->helper_html.find("one two"), std::string::npos);
    EXPECT_EQ(frame->helper_html.find("eight"), std::string::npos);
    EXPECT_EQ(frame->helper_html.find("color="), std::string::npos); // Stop is no error
    EXPECT_EQ(frame->helper_html.substr(frame->helper_html.size() - 8), "<br><br>");

    answer_with("silent");
    {
        update_test::watchdog_t watchdog(10s, "Stop on a silent server");
        ask("q");
        // Waiting for the second POST makes sure Stop is pressed while the request is in flight to
        // a server that never answers.
        ASSERT_TRUE(server->wait_for_prefix("POST", 2));
        press_send();
        ASSERT_TRUE(idle(8000));
    }
    // Closing while the server stays silent: the destructor's join returns.
    ask("q");
    // The third request is in flight when close() runs, so closing has to end a blocked request.
    ASSERT_TRUE(server->wait_for_prefix("POST", 3));
    close();
}

TEST_F(MainFrameAssistantTest, AnswersFetchNoImagesAndShowRawHtmlAsText)
{
    use_server();
    open();
    // The image URL points at the test server itself, so any fetch would show up as a GET in its
    // log.
    const std::string image = "![x](" + server->base() + "/p.png)";
    answer_with("stream", {image + " <img src=\"" + server->base() + "/q.png\"> <script>alert(1)</script>"});
    ask("q");
    ASSERT_TRUE(idle());
    wxtest::pump(500);
    for (const std::string& line : server->log())
        EXPECT_EQ(line.rfind("GET", 0), std::string::npos) << line;
    EXPECT_NE(frame->helper_html.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(frame->helper_html.find("&lt;img"), std::string::npos);
}

TEST_F(MainFrameAssistantTest, TheKeyIsNeverShownOrLogged)
{
    // Standard output and error go to files for the length of the test.
    const fs::path out_file = folder / "stdout.txt", err_file = folder / "stderr.txt";
    // Flushing first keeps output buffered earlier from being written into the capture files.
    fflush(stdout);
    fflush(stderr);
    // The original descriptors are duplicated so they can be put back after the test.
    const int saved_out = dup(1), saved_err = dup(2);
    const int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    struct collect_log_t : wxLog {
        std::string text;
        void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text += msg.utf8_string() + "\n"; }
    };
    auto* log = new collect_log_t;
    // The previous log target is kept so it can be restored before the collecting target is
    // deleted.
    wxLog* old_log = wxLog::SetActiveTarget(log);

    use_server();
    open();
    // A failing request runs the error path, where a key could otherwise end up in printed output.
    answer_with("status500");
    ask("q");
    EXPECT_TRUE(idle());
    // The settings dialog: the key's field is masked and empty; what it shows holds no key.
    std::string shown;
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        auto& settings = dynamic_cast<app::AssistantSettingsDialog&>(dialog);
        EXPECT_TRUE(settings.key_field->HasFlag(wxTE_PASSWORD));
        // Labels and text-field values of the dialog's direct children stand in for what the user
        // can see.
        for (wxWindow* child : dialog.GetChildren()) {
            shown += child->GetLabel().utf8_string() + "\n";
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                shown += text->GetValue().utf8_string() + "\n";
        }
        dialog.EndModal(wxID_CANCEL);
    });
    // The menu command opens the dialog, which the handler above reads and then cancels.
    wxCommandEvent command(wxEVT_MENU, app::command_id::assistant_settings);
    frame->ProcessWindowEvent(command);
    close();

    wxLog::SetActiveTarget(old_log);
    delete log;
    // Buffered output is flushed into the files before the original descriptors come back.
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    ::close(out_fd);
    ::close(err_fd);
    ::close(saved_out);
    ::close(saved_err);
    // The service address must be found, which proves the dialog's contents were collected and
    // makes the key's absence meaningful.
    EXPECT_NE(shown.find(server->base()), std::string::npos) << shown;
    EXPECT_EQ(shown.find(secret_key), std::string::npos);
    EXPECT_EQ(read_file(out_file).find(secret_key), std::string::npos);
    EXPECT_EQ(read_file(err_file).find(secret_key), std::string::npos);
}

TEST_F(MainFrameAssistantTest, SettingsDialogKeepsOrReplacesTheKey)
{
    manager.settings[sk::assistant_key] = secret_key;
    open();
    struct tcase {
        const char* what;
        const char* typed;
        bool forget;
        std::string key;
    };
    // Cases: an empty field keeps the stored key, typed text replaces it with its spaces trimmed
    // (" new-key " becomes "new-key"), and the forget box clears it.
    for (const tcase& c : {tcase{"empty keeps", "", false, secret_key}, tcase{"typed replaces", " new-key ", false, "new-key"},
                           tcase{"forget", "", true, ""}}) {
        // The key is reset on every pass, so each case starts from the same stored key.
        manager.settings[sk::assistant_key] = secret_key;
        wxtest::answer_next_modal([&](wxDialog& dialog) {
            auto& settings = dynamic_cast<app::AssistantSettingsDialog&>(dialog);
            settings.url_field->ChangeValue("https://assist.example:8000/lx-assistant");
            settings.key_field->ChangeValue(c.typed);
            ASSERT_NE(settings.forget_key, nullptr);
            settings.forget_key->SetValue(c.forget);
            dialog.EndModal(wxID_OK);
        });
        wxCommandEvent command(wxEVT_MENU, app::command_id::assistant_settings);
        frame->ProcessWindowEvent(command);
        // The stored settings are read back the way the window reads them, not from the dialog
        // fields.
        const app::assistant_service_t stored = app::assistant_service(manager.settings);
        EXPECT_EQ(stored.url, "https://assist.example:8000/lx-assistant") << c.what;
        EXPECT_EQ(stored.key, c.key) << c.what;
    }
}

TEST_F(MainFrameAssistantTest, LinksRunListedCommandsVideosAndWebPagesOnly)
{
    // A stand-in for the desktop's opener that records its arguments.
    const fs::path bin = folder / "bin", record = folder / "opened.txt";
    fs::create_directories(bin);
    // The recording opener is placed first on PATH, so any open of a web page calls it and writes
    // the record file.
    mwtest::write_recording_opener(bin / "xdg-open", record);
    const std::string old_path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

    open();
    // The outliner starts hidden, so showing it is the visible effect of the one accepted command
    // link.
    manager.outliner =
        new app::Outliner(frame, &manager, "Outliner", wxPoint(680, 20), wxSize(300, 500), wxDEFAULT_FRAME_STYLE);
    ASSERT_FALSE(manager.outliner->IsShown());
    const auto popups = [&] {
        std::vector<app::PopupVideo*> found;
        for (wxWindow* child : frame->GetChildren())
            if (auto* popup = dynamic_cast<app::PopupVideo*>(child))
                found.push_back(popup);
        return found;
    };

    // Rejected links: an unknown command, a trailing slash, a parent folder, a subfolder, an empty
    // video name, and the file, javascript and mailto schemes.
    for (const char* ignored : {"cmd://tools/unknown", "cmd://tools/outliner/", "video://../x", "video://a/b.mp4",
                                "video://", "file:///etc/passwd", "javascript:alert(1)", "mailto:a@b"})
        click_link(ignored);
    wxtest::pump(500);
    EXPECT_FALSE(manager.outliner->IsShown());
    EXPECT_TRUE(popups().empty());
    // No record file means the opener was never run for any rejected link.
    EXPECT_FALSE(fs::exists(record));

    click_link("cmd://tools/outliner");
    EXPECT_FALSE(manager.outliner->IsShown()); // posted: runs after the link's event
    EXPECT_TRUE(wxtest::wait_until([&] { return manager.outliner->IsShown(); }));

    click_link("video://intro.mp4");
    ASSERT_EQ(popups().size(), 1u);
    // The video name is resolved inside the working folder's videos folder, and the popup's title
    // is that full path.
    EXPECT_EQ(popups()[0]->GetTitle(), wxString::FromUTF8((folder / "videos" / "intro.mp4").string()));
    EXPECT_TRUE(wxtest::wait_until([&] { return popups().size() == 1 && popups()[0]->IsShown(); }));
    wxtest::destroy_now(popups()[0]);

    // The address contains a space, a $(...) sequence and quotes, so the exact record shows the
    // opener received it as unchanged text.
    const std::string page = "https://example.org/a page?x=$(touch y)&z='1'";
    click_link(wxString::FromUTF8(page));
    EXPECT_TRUE(wxtest::wait_until([&] { return fs::exists(record); }));
    wxtest::pump(200);
    EXPECT_EQ(read_file(record), "1\n" + page + "\n");
    setenv("PATH", old_path.c_str(), 1);
}

TEST_F(MainFrameAssistantTest, CollapsingIsRememberedAndExpandingFocusesTheField)
{
    open();
    // The pane is two parents above the chat view.
    auto* pane = dynamic_cast<ZantorisWidgets::CollapsiblePane*>(frame->helper_view->GetParent()->GetParent());
    ASSERT_NE(pane, nullptr);
    const auto toggle = [&](bool collapse) {
        // Collapse alone sends no event here, so the event the frame listens to is sent by hand.
        pane->Collapse(collapse);
        wxCollapsiblePaneEvent event(pane, pane->GetId(), collapse);
        pane->GetEventHandler()->ProcessEvent(event);
    };
    toggle(true);
    bool expanded = true;
    // Collapsing is stored in the settings at once, before the window closes.
    ASSERT_TRUE(app::try_get_param(manager.settings, sk::helper_expanded, expanded));
    EXPECT_FALSE(expanded);

    close();
    open();
    pane = dynamic_cast<ZantorisWidgets::CollapsiblePane*>(frame->helper_view->GetParent()->GetParent());
    // The reopened window reads the stored setting and starts collapsed.
    EXPECT_TRUE(pane->IsCollapsed());
    // Focus is moved elsewhere first, so the wait below shows that expanding is what gives focus
    // to the question field.
    frame->canvas->SetFocus();
    toggle(false);
    EXPECT_TRUE(wxtest::wait_until([&] { return wxWindow::FindFocus() == frame->helper_input; }, 3000));
    ASSERT_TRUE(app::try_get_param(manager.settings, sk::helper_expanded, expanded));
    EXPECT_TRUE(expanded);
}

} // namespace
