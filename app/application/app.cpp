#include "app/application/app.h"

#include "app/application/termination.h"

#include "app/core/application/app_manager.h"
#include "app/core/log/exception_report.h"
#include "app/main_frame/main_frame.h"

#include <csignal>

namespace app {

App::App()
{
    manager = std::make_shared<app_manager_t>(this);
    try {
        manager->init_scene_library();
    } catch (...) {
        report_exception("Unhandled Exception in App::App: ", std::current_exception());
    }
    Bind(wxEVT_ACTIVATE_APP, &App::OnActivateApp, this);
}

App::~App()
{
    termination.reset();
    try {
        manager->shutdown();
    } catch (...) {
        report_exception("Unhandled Exception in App::~App: ", std::current_exception());
    }
    try {
        manager.reset();
    } catch (...) {
        report_exception("Unhandled Exception in App::~App: ", std::current_exception());
    }
}

bool App::OnInit()
{
    // From the toolkit's start on, a termination signal ends the program as it does later.
    // The start-up's boxes and dialogs close at once, but the main window closes only after
    // the start-up has returned: the code after a box goes on with the window, and the
    // settings are written only once they were read.
    termination = std::make_unique<termination_t>([this] { close_for_termination(); });
    install_termination_handler();
    bool started = false;
    {
        const termination_t::hold_t starting(*termination);
        try {
            started = wxApp::OnInit() && manager->on_init();
        } catch (...) {
            report_exception("Unhandled Exception in OnInit: ", std::current_exception());
        }
    }
    if (!started) {
        termination.reset(); // the toolkit calls no OnExit after a failed start-up
        return false;
    }
    initialised = true;
    return true;
}

int App::OnExit()
{
    termination.reset(); // its timer goes with the toolkit
    try {
        manager->on_exit();
    } catch (...) {
        report_exception("Unhandled Exception in OnExit: ", std::current_exception());
        return 0;
    }
    return wxApp::OnExit();
}

void App::OnInitCmdLine(wxCmdLineParser& parser)
{
    manager->on_init_cmd_line(parser);
}

bool App::OnCmdLineParsed(wxCmdLineParser& parser)
{
    return manager->on_cmd_line_parsed(parser);
}

bool App::OnExceptionInMainLoop()
{
    report_exception("Unhandled Exception in Main Loop: ", std::current_exception(), true);
    return true;
}

void App::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond, const wxChar* msg)
{
    wxApp::OnAssertFailure(file, line, func, cond, msg);
}

int App::FilterEvent(wxEvent& event)
{
    return manager ? manager->filter_key_event(event) : Event_Skip;
}

void App::OnActivateApp(wxActivateEvent& event)
{
    if (!initialised) {
        event.Skip();
        return;
    }
    manager->on_activate_app(event);
}

void App::close_for_termination()
{
    MainFrame* frame = manager ? manager->main_frame : nullptr;
    if (frame)
        frame->Close(true); // cannot be vetoed: no question
    else
        ExitMainLoop();
}

namespace {

// Runs from the event loop (the toolkit turns the signal into a loop event), not inside
// the signal: closing dialogs and windows and writing files is safe here.
void on_termination_signal(int)
{
    auto* app = dynamic_cast<App*>(wxTheApp);
    if (app && app->get_termination())
        app->get_termination()->begin();
    else if (wxTheApp)
        wxTheApp->ExitMainLoop();
}

} // namespace

void install_termination_handler()
{
    if (wxTheApp)
        wxTheApp->SetSignalHandler(SIGTERM, on_termination_signal);
}

} // namespace app
