// main() of the window tests: starts a test wxApp without showing a window of its own,
// then runs GoogleTest inside an active event loop (see wx_test.h for the helpers).

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wxtest {

namespace {

using std::chrono::steady_clock;

// The limits below stretch by LUMIVEX_TEST_TIME_SCALE (a whole number, 1 when unset): the
// sanitizer build sets it, its code running a few times slower. Pauses (pump) stay as asked.
int time_scale()
{
    static const int scale = [] {
        const char* text = std::getenv("LUMIVEX_TEST_TIME_SCALE");
        const int n = text ? std::atoi(text) : 1;
        return n >= 1 ? n : 1;
    }();
    return scale;
}

std::chrono::milliseconds limit_ms(int ms) { return std::chrono::milliseconds(std::int64_t(ms) * time_scale()); }

steady_clock::time_point deadline_after(int ms) { return steady_clock::now() + std::chrono::milliseconds(ms); }
steady_clock::time_point limit_after(int ms) { return steady_clock::now() + limit_ms(ms); }

// The modal dialogs on screen, outermost (earliest top-level window) first.
std::vector<wxDialog*> shown_modal_dialogs()
{
    std::vector<wxDialog*> found;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal() && dialog->IsShownOnScreen())
            found.push_back(dialog);
    }
    return found;
}

// The innermost one when a modal dialog opens another.
wxDialog* shown_modal_dialog()
{
    const std::vector<wxDialog*> shown = shown_modal_dialogs();
    return shown.empty() ? nullptr : shown.back();
}

// Answers the first modal dialog shown after it was asked for: one opened from inside an
// open dialog (a picker), not the open dialog; and not a later one opened while the awaited
// dialog runs (a background job's progress). wxWidgets announces every modal dialog to the
// hook before showing it, so a dialog that opens and closes between two polls is still the
// one awaited and uses the answer up, instead of leaving it to whichever dialog comes next
// (in this test or a later one). The answer itself runs from the poll, inside the dialog's
// modal loop.
class modal_answerer : public wxTimer, public wxModalDialogHook {
public:
    modal_answerer(std::function<void(wxDialog&)> answer, int timeout_ms)
        : answer(std::move(answer)), deadline(limit_after(timeout_ms))
    {
        Register();
        pending().push_back(this);
        Start(20);
    }

    void Notify() override
    {
        if (awaited && awaited->IsModal() && awaited->IsShownOnScreen()) {
            // The answer may run event loops of its own, where this answerer goes.
            const auto answer_now = std::move(answer);
            wxDialog& dialog = *awaited;
            finish();
            answer_now(dialog);
        } else if (!awaited && steady_clock::now() >= deadline) {
            finish();
            ADD_FAILURE() << "no modal dialog appeared to answer";
        }
    }

    // Answers still waiting when their test ends fail there, not in a later test.
    static void fail_unused(const char* test_name)
    {
        for (modal_answerer* waiting : std::vector(pending())) {
            waiting->finish();
            ADD_FAILURE() << test_name << " asked to answer a modal dialog but none came to be answered";
        }
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!awaited && !finished)
            awaited = dialog;
        return wxID_NONE;
    }

    // A dialog that ended on its own before the poll came needed no answer (a job that
    // finished at once); the answer is used up all the same.
    void Exit(wxDialog* dialog) override
    {
        if (dialog == awaited && !finished)
            finish();
    }

private:
    static std::vector<modal_answerer*>& pending()
    {
        static std::vector<modal_answerer*> answerers;
        return answerers;
    }

    // The answerer has its one answer (or failure) and takes no more dialogs. It is deleted
    // later, not here: this may run inside wxWidgets' walk over the hooks.
    void finish()
    {
        finished = true;
        Stop();
        std::erase(pending(), this);
        wxTheApp->CallAfter([this] { delete this; });
    }

    std::function<void(wxDialog&)> answer;
    wxWeakRef<wxDialog> awaited;
    bool finished = false;
    steady_clock::time_point deadline;
};

// Ends modal dialogs that stay open too long, so no test waits forever on one.
class modal_watchdog : public wxTimer {
public:
    void arm()
    {
        started = steady_clock::now();
        timeout_ms = default_modal_timeout_ms;
        Start(50);
    }
    void disarm() { Stop(); }

    void Notify() override
    {
        if (steady_clock::now() - started < limit_ms(timeout_ms))
            return;
        if (wxDialog* dialog = shown_modal_dialog()) {
            ADD_FAILURE() << "modal dialog \"" << dialog->GetTitle().utf8_string()
                          << "\" was still open after " << limit_ms(timeout_ms).count() << " ms; ended it";
            dialog->EndModal(wxID_CANCEL);
        }
    }

    int timeout_ms = default_modal_timeout_ms;

private:
    steady_clock::time_point started;
};

modal_watchdog* current_modal_watchdog = nullptr;
class hard_watchdog;
hard_watchdog* current_hard_watchdog = nullptr;

// A test that runs past the hard limit (outside any event loop the timers could use)
// stops the program with its name instead of hanging until ctest's timeout.
class hard_watchdog {
public:
    explicit hard_watchdog(std::chrono::seconds limit) : limit(limit), thread([this] { run(); }) {}
    ~hard_watchdog()
    {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void test_started(const std::string& name)
    {
        std::lock_guard lock(mutex);
        current = name;
        deadline = steady_clock::now() + limit;
        failure.clear();
        ++generation;
        wake.notify_all();
    }

    // Also where no test start was announced (a death test's child).
    void stop_after(const std::string& test, std::chrono::milliseconds from_now, const std::string& what)
    {
        std::lock_guard lock(mutex);
        current = test;
        deadline = steady_clock::now() + from_now;
        failure = what + " within " + std::to_string(from_now.count()) + " ms";
        ++generation;
        wake.notify_all();
    }

    void test_ended()
    {
        std::lock_guard lock(mutex);
        current.clear();
        ++generation;
        wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex);
        while (!quit) {
            if (current.empty()) {
                wake.wait(lock);
                continue;
            }
            const auto seen = generation;
            if (!wake.wait_until(lock, deadline, [&] { return quit || generation != seen; })) {
                if (!failure.empty())
                    std::fprintf(stderr, "watchdog: test %s failed: %s; stopping\n", current.c_str(), failure.c_str());
                else
                    std::fprintf(stderr, "watchdog: test %s ran longer than %lld s; stopping\n", current.c_str(),
                                 static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    std::string current;
    std::string failure; // what a test's own limit says when it is reached
    steady_clock::time_point deadline;
    unsigned long generation = 0;
    std::thread thread;
};

// Frames a test left behind go before the next test starts. Owned windows (popups,
// dialogs with a parent) go with their owner.
void destroy_top_level_windows()
{
    std::vector<wxWindow*> roots;
    for (wxWindow* window : wxTopLevelWindows)
        if (!window->GetParent() && !wxPendingDelete.Member(window))
            roots.push_back(window);
    for (wxWindow* window : roots)
        window->Destroy();
}

wxUIActionSimulator& simulator();

// The display outlives each test program (and each test): a button a test left pressed
// would turn the next test's first click into a drag.
void release_input()
{
    const wxMouseState state = wxGetMouseState();
    if (state.LeftIsDown())
        simulator().MouseUp(wxMOUSE_BTN_LEFT);
    if (state.RightIsDown())
        simulator().MouseUp(wxMOUSE_BTN_RIGHT);
    pump(20);
}

// Away from every test window. The simulator needs a window to size its moves by, so this
// runs once a test frame exists.
void park_pointer()
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    simulator().MouseMove(screen.GetRight() - 1, screen.GetBottom() - 1);
}

class watchdog_listener : public testing::EmptyTestEventListener {
public:
    watchdog_listener()
    {
        current_modal_watchdog = &modal;
        current_hard_watchdog = &hard;
    }
    ~watchdog_listener() override
    {
        current_modal_watchdog = nullptr;
        current_hard_watchdog = nullptr;
    }

    void OnTestStart(const testing::TestInfo& info) override
    {
        release_input();
        hard.test_started(std::string(info.test_suite_name()) + "." + info.name());
        modal.arm();
    }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        modal_answerer::fail_unused((std::string(info.test_suite_name()) + "." + info.name()).c_str());
        modal.disarm();
        hard.test_ended();
        destroy_top_level_windows();
        pump(20);
        release_input();
    }

private:
    modal_watchdog modal;
    hard_watchdog hard{std::chrono::seconds(120 * time_scale())};
};

void assert_to_failure(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assert in " << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

class test_app : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        SetExitOnFrameDelete(false);
        return true;
    }
};

wxUIActionSimulator& simulator()
{
    static wxUIActionSimulator sim;
    return sim;
}

} // namespace

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    const auto deadline = limit_after(timeout_ms);
    while (!done()) {
        if (steady_clock::now() >= deadline)
            return done();
        wxYield();
        wxMilliSleep(5);
    }
    return true;
}

void pump(int ms)
{
    const auto deadline = deadline_after(ms);
    do {
        wxYield();
        wxMilliSleep(5);
    } while (steady_clock::now() < deadline);
}

wxFrame* make_frame(const wxSize& client_size, const wxPoint& pos)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "test", pos, wxDefaultSize, wxBORDER_NONE);
    frame->SetClientSize(client_size);
    frame->Show();
    EXPECT_TRUE(wait_until([&] { return frame->IsShownOnScreen(); }));
    park_pointer();
    pump(50);
    return frame;
}

void destroy_now(wxWindow* window)
{
    if (!window)
        return;
    wxWeakRef<wxWindow> alive(window);
    window->Destroy();
    EXPECT_TRUE(wait_until([&] { return !alive; }));
}

namespace {

// After a simulated action the pointer is where asked once the window reports it there;
// a short pump then lets the button and motion events arrive.
void settle_pointer(wxWindow* window, const wxPoint& client)
{
    const wxPoint screen = window->ClientToScreen(client);
    wait_until([&] { return wxGetMousePosition() == screen; }, 1000);
    pump(40);
}

} // namespace

void mouse_move(wxWindow* window, const wxPoint& client)
{
    simulator().MouseMove(window->ClientToScreen(client));
    settle_pointer(window, client);
}

void mouse_down(wxWindow* window, const wxPoint& client)
{
    mouse_move(window, client);
    simulator().MouseDown();
    pump(40);
}

void mouse_up(wxWindow* window, const wxPoint& client)
{
    mouse_move(window, client);
    simulator().MouseUp();
    pump(40);
}

void click(wxWindow* window, const wxPoint& client)
{
    mouse_down(window, client);
    simulator().MouseUp();
    pump(40);
}

void type_text(const char* text)
{
    simulator().Text(text);
    pump(40);
}

void press_key(int keycode)
{
    simulator().Char(keycode);
    pump(40);
}

void give_input_focus(wxWindow* window)
{
    wxGetTopLevelParent(window)->Raise();
    if (!window->IsTopLevel())
        window->SetFocus();
    pump(100);
}

wxImage grab_client(wxWindow* window)
{
    window->Update();
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxClientDC screen(window);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return bitmap.ConvertToImage();
}

void set_modal_timeout(int ms)
{
    if (current_modal_watchdog)
        current_modal_watchdog->timeout_ms = ms;
}

void must_finish_within(int ms, const std::string& what)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (current_hard_watchdog && test)
        current_hard_watchdog->stop_after(std::string(test->test_suite_name()) + "." + test->name(), limit_ms(ms), what);
}

void answer_next_modal(std::function<void(wxDialog&)> answer, int timeout_ms)
{
    new modal_answerer(std::move(answer), timeout_ms);
}

} // namespace wxtest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxtest::test_app);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start wxWidgets (is there a display?)\n");
        return 2;
    }
    int rc = 1;
    if (wxTheApp->CallOnInit()) {
        wxSetAssertHandler(wxtest::assert_to_failure);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // The listener owns wx timers: it goes before wxWidgets is cleaned up.
        auto& listeners = testing::UnitTest::GetInstance()->listeners();
        auto* watchdogs = new wxtest::watchdog_listener;
        listeners.Append(watchdogs);
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        rc = RUN_ALL_TESTS();
        delete listeners.Release(watchdogs);
        wxtest::destroy_top_level_windows();
        wxYield();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return rc;
}
