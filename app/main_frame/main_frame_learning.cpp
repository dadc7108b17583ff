// Learning mode: the editor pages show a basic set of rows while it is on.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/editor/editor.h"

#include <boost/any.hpp>

namespace app {

void MainFrame::toggle_learning_mode()
{
    // Settings from an older file may lack the key or hold another type: they read as the
    // default (on), so the switch always has a state to invert.
    bool learning = true;
    const auto it = application->settings.find(settings_key::learning_mode);
    if (it != application->settings.end())
        if (const bool* value = boost::any_cast<bool>(&it->second))
            learning = *value;
    application->merge_settings({{settings_key::learning_mode, !learning}});
    if (application->editor)
        application->editor->update_controls();
}

void MainFrame::OnLearningMode(wxCommandEvent&) { toggle_learning_mode(); }

} // namespace app
