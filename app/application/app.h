#pragma once

// The application object: owns the controller (app_manager_t), runs its start-up and
// shut-down, reports exceptions that escape them or the event loop, and passes every event
// of the program through the controller's key filter.

#include <wx/app.h>

#include <memory>

class wxActivateEvent;

namespace app {

class app_manager_t;
class termination_t;

class App : public wxApp {
public:
    // Makes the controller and starts the scene-graph library (before the toolkit runs).
    App();
    // Shuts the controller's components down and destroys it.
    ~App() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    // Shows the exception and keeps the loop running: ending the program here would lose
    // the user's unsaved work for an error that one command ran into.
    bool OnExceptionInMainLoop() override;
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond, const wxChar* msg) override;
    int FilterEvent(wxEvent& event) override;

    virtual void OnActivateApp(wxActivateEvent& event);

    const std::shared_ptr<app_manager_t>& get_manager() const { return manager; }
    bool is_initialised() const { return initialised; }

    // The termination signal's end of the program (see termination.h); null before the
    // start-up, after a failed one and after the main loop.
    termination_t* get_termination() const { return termination.get(); }

private:
    // Closes the main window the way no one can veto, or ends the loop without one.
    void close_for_termination();

    std::shared_ptr<app_manager_t> manager;
    std::unique_ptr<termination_t> termination;
    bool initialised = false;
};

// SIGTERM (logout, system shut-down) ends the program: the open modal dialogs close, then
// the main window closes the way no one can veto: no question, the settings and history
// are written. Set as the start-up begins.
void install_termination_handler();

} // namespace app
