// The end on a termination signal: every modal dialog open at that moment, and any that
// opens during the end, returns to the code that showed it, the innermost first; only then
// is the program closed, and only once. The "program" here is a frame that the dialogs
// belong to, destroyed by the close as the main window is.

#include "app/application/termination.h"

#include "app/ui/progress_dialog.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string answer_name(int code)
{
    switch (code) {
    case wxID_OK: return "ok";
    case wxID_CANCEL: return "cancel";
    default: return std::to_string(code);
    }
}

// A question with OK and Cancel, as the program's boxes are.
class question_t : public wxDialog {
public:
    question_t(wxWindow* parent, const wxString& title) : wxDialog(parent, wxID_ANY, title)
    {
        SetSizerAndFit(CreateStdDialogButtonSizer(wxOK | wxCANCEL));
    }
};

// A dialog that refuses its close box.
class stubborn_t : public question_t {
public:
    explicit stubborn_t(wxWindow* parent) : question_t(parent, "Stubborn")
    {
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            ++refused;
            event.Veto();
        });
    }
    int refused = 0;
};

class Termination : public testing::Test {
protected:
    void SetUp() override { frame = wxtest::make_frame(); }
    void TearDown() override
    {
        if (frame)
            wxtest::destroy_now(frame);
    }

    // The end with a close that records itself and destroys the frame.
    std::unique_ptr<app::termination_t> make_end(std::chrono::milliseconds grace = 60s)
    {
        return std::make_unique<app::termination_t>(
            [this] {
                steps.push_back("closed");
                std::exchange(frame, nullptr)->Destroy();
            },
            grace);
    }

    // Runs the event loop until the program was closed.
    bool wait_closed()
    {
        return wxtest::wait_until([&] { return !steps.empty() && steps.back() == "closed"; });
    }

    wxFrame* frame = nullptr;
    std::vector<std::string> steps;
};

TEST_F(Termination, WithoutADialogTheProgramClosesAtOnceAndOnce)
{
    const auto end = make_end();
    end->begin();
    EXPECT_EQ(steps, std::vector<std::string>{"closed"});
    end->begin(); // a second signal
    wxtest::pump(200);
    EXPECT_EQ(steps, std::vector<std::string>{"closed"});
}

// Each kind of modal dialog the program shows, open when the signal comes: it returns
// with its Cancel answer before the program closes.
TEST_F(Termination, TheOpenDialogReturnsBeforeTheProgramCloses)
{
    struct case_t {
        const char* name;
        std::function<std::string(wxWindow* parent)> show; // shows the dialog, says how it ended
        std::chrono::milliseconds grace;
    };
    const case_t cases[] = {
        {"a question", [](wxWindow* parent) { return answer_name(question_t(parent, "Question").ShowModal()); }, 60s},
        {"the toolkit's file dialog",
         [](wxWindow* parent) {
             wxFileDialog dialog(parent, "Open Project", wxEmptyString, wxEmptyString, "*.lxp", wxFD_OPEN);
             return answer_name(dialog.ShowModal());
         },
         60s},
        // Ended as cancelled once its grace is over.
        {"a dialog that refuses its close box",
         [](wxWindow* parent) {
             stubborn_t dialog(parent);
             const std::string answer = answer_name(dialog.ShowModal());
             return answer + (dialog.refused == 1 ? "" : " after " + std::to_string(dialog.refused) + " close requests");
         },
         300ms},
        // Its Cancel reaches the job, which ends by itself.
        {"a progress dialog with its job",
         [](wxWindow* parent) {
             app::ProgressDialog dialog("Working", "0%", 100, parent, 1);
             bool job_saw_cancel = false;
             const bool completed = dialog.run([&] {
                 while (dialog.update(50, "50%"))
                     std::this_thread::sleep_for(10ms);
                 job_saw_cancel = true;
                 dialog.update(-1, "Cancelled");
             });
             return std::string(completed ? "completed" : "cancel") + (job_saw_cancel ? "" : " without the job's knowing");
         },
         60s},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        if (!frame)
            frame = wxtest::make_frame();
        const auto end = make_end(c.grace);
        wxTheApp->CallAfter([&] { end->begin(); });
        steps.push_back(c.show(frame));
        EXPECT_TRUE(wait_closed());
        EXPECT_EQ(steps, (std::vector<std::string>{"cancel", "closed"}));
        EXPECT_TRUE(end->open_dialogs().empty());
    }
}

TEST_F(Termination, NestedDialogsReturnInnermostFirst)
{
    const auto end = make_end();
    {
        question_t outer(frame, "Outer");
        outer.CallAfter([&] {
            question_t inner(&outer, "Inner");
            inner.CallAfter([&] { end->begin(); });
            steps.push_back("inner " + answer_name(inner.ShowModal()));
        });
        steps.push_back("outer " + answer_name(outer.ShowModal()));
    }
    EXPECT_TRUE(wait_closed());
    EXPECT_EQ(steps, (std::vector<std::string>{"inner cancel", "outer cancel", "closed"}));
}

// The code after a box may show the next one at once (the release answer starts the
// library check, which may ask its question): that one is ended too before the close.
TEST_F(Termination, ADialogOpenedDuringTheEndIsEndedBeforeTheClose)
{
    const auto end = make_end();
    wxTheApp->CallAfter([&] { end->begin(); });
    {
        question_t first(frame, "First");
        steps.push_back("first " + answer_name(first.ShowModal()));
    }
    {
        question_t second(frame, "Second");
        steps.push_back("second " + answer_name(second.ShowModal()));
    }
    EXPECT_TRUE(wait_closed());
    EXPECT_EQ(steps, (std::vector<std::string>{"first cancel", "second cancel", "closed"}));
}

// The start-up holds the end: its boxes close at once, but the program closes only once the
// start-up has returned, since the code after a box goes on with the main window.
TEST_F(Termination, WhileHeldTheDialogsCloseAndTheProgramClosesOnlyAfterTheHold)
{
    const auto end = make_end();
    {
        const app::termination_t::hold_t starting(*end);
        wxTheApp->CallAfter([&] { end->begin(); });
        {
            question_t box(frame, "Box");
            steps.push_back("box " + answer_name(box.ShowModal()));
        }
        wxtest::pump(300); // several ticks with no dialog open
        steps.push_back("start-up returns");
    }
    EXPECT_TRUE(wait_closed());
    EXPECT_EQ(steps, (std::vector<std::string>{"box cancel", "start-up returns", "closed"}));
}

// A popup menu runs a loop of its own, which no dialog ends: it is taken down first.
TEST_F(Termination, AnOpenPopupMenuIsTakenDownBeforeTheClose)
{
    const auto end = make_end();
    std::size_t popups_at_the_signal = 0;
    wxTheApp->CallAfter([&] {
        popups_at_the_signal = end->open_popup_menus();
        end->begin();
    });
    {
        wxMenu menu;
        menu.Append(wxID_ANY, "One");
        menu.Append(wxID_ANY, "Two");
        frame->PopupMenu(&menu, 20, 20);
        steps.push_back("menu down");
    }
    EXPECT_TRUE(wait_closed());
    EXPECT_EQ(popups_at_the_signal, 1u);
    EXPECT_EQ(steps, (std::vector<std::string>{"menu down", "closed"}));
    EXPECT_EQ(end->open_popup_menus(), 0u);
}

} // namespace
