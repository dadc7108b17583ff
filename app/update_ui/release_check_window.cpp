#include "app/update_ui/release_check_window.h"

#include "app/core/application/app_manager.h"
#include "app/core/text/display_text.h"
#include "app/core/text/open_with_desktop.h"
#include "app/update/release_startup.h"
#include "app/update/update_settings.h"
#include "app/update_ui/update_available_dialog.h"

#include <wx/log.h>

namespace app {

bool open_release_page(const std::string& page)
{
    if (!is_https_address(page)) {
        wxLogError("The release page is not an https:// address and is not opened: \"%s\"", display_text(page));
        return false;
    }
    return open_with_desktop(page);
}

void start_release_check_over(wxWindow* main_window, app_manager_t& app, std::function<void()> after)
{
    start_release_check(app, make_release_ui(main_window, [](const std::string& page) { open_release_page(page); }),
                        std::move(after));
    // Replies reach the window only through its event queue, so binding the close after the
    // start leaves no gap.
    cancel_release_check_on_close(main_window, app.release_manager);
}

} // namespace app
