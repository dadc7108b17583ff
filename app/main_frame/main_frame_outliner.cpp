// The main window's side of the outliner and the selection manager: the refreshes its
// after-command hook and its document operations queue, and showing the two windows.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/outliner/outliner.h"
#include "app/outliner/selection_manager.h"

namespace app {

namespace {

// Shows a hidden side window, restores a minimised one, raises a shown one; never hides.
void show_side_window(wxFrame* window)
{
    if (!window)
        return;
    if (!window->IsShown())
        window->Show();
    else if (window->IsIconized())
        window->Iconize(false);
    else
        window->Raise();
}

} // namespace

// Queued: they run after the command that asked for them has returned, and find the
// window (if it still exists) then.
void MainFrame::update_outliner_controls()
{
    CallAfter([this] {
        if (application->outliner)
            application->outliner->update_controls();
    });
}

void MainFrame::update_outliner_data()
{
    CallAfter([this] {
        if (application->outliner)
            application->outliner->update_data();
    });
}

void MainFrame::update_selection_manager_controls()
{
    CallAfter([this] {
        if (application->selection_manager)
            application->selection_manager->update_controls();
    });
}

void MainFrame::show_outliner() { show_side_window(application->outliner); }
void MainFrame::show_selection_manager() { show_side_window(application->selection_manager); }

} // namespace app
