// The program lumivex.

#include "app/application/app.h"
#include "app/core/jobs/message_box.h"
#include "app/core/log/flog_stream.h"
#include "app/ui/dialog_layout_check.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include <cstdlib>

namespace {

// The toolkit's own message box. GTK's native one leaves out a title equal to the default
// caption ("Message"), and the start-up's boxes say what went wrong in their titles.
int show_message_box(const wxString& message, const wxString& caption, long style)
{
    wxGenericMessageDialog dialog(app::message_box_parent(), message, caption, style);
    switch (dialog.ShowModal()) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_CANCEL: return wxCANCEL;
    default: return wxOK;
    }
}

wxAppConsole* create_app()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "your program");
    return new app::App;
}

} // namespace

int main(int argc, char** argv)
{
    // Assertions of the toolkit would stop the program with a dialog the user cannot act on.
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    app::set_message_box_handler(show_message_box);
    wxApp::SetInitializerFunction(create_app);
    const app::DialogLayoutCheck layout_check([](const std::string& line) { app::flog << line + "\n"; },
                                              std::getenv("LUMIVEX_DIALOG_LOG") != nullptr);
    return wxEntry(argc, argv);
}
