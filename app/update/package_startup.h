#pragma once

// The application's two uses of the package check: the start-up check, which first asks
// whether to look for downloads when the installed standard library has become empty, and
// the Downloads menu's update, which offers every package of the list.

#include "app/update/update_manager.h"

#include <functional>

namespace app {

class app_manager_t;

// Makes `app.update_manager` with the "package list url" setting, the standard library's
// folders of the registry and the shared client (made when there is none).
void make_update_manager(app_manager_t& app, package_ui_t ui);

struct empty_library_answer_t {
    bool ok = false;
    // "Don't show this message again" was ticked.
    bool dont_show_again = false;
};
// Asks "Your library ... is empty, check for available downloads?".
using ask_empty_library_t = std::function<empty_library_answer_t()>;

// The start-up check against the "std lib version" setting; when that is not 0, the
// "show std lib empty" setting is not false and the standard library's environments,
// backgrounds and materials folders are all empty, `ask` decides whether to look from
// version 0 instead. The list is fetched in the background; when the check completes, its
// list version is stored as "std lib version" (unless a download failed, so that the next
// start offers the rest), `rescan` runs when packages were installed, and then `done`.
void run_standard_library_check(app_manager_t& app, const ask_empty_library_t& ask, std::function<void()> rescan,
                                std::function<void()> done);

// Downloads > Update Standard Library: offers every package that is missing or older,
// fetching the list on the calling thread. Says so when nothing can be offered or no list
// address is set. When packages were installed and none failed, the highest package
// version of the list is stored as "std lib version"; `rescan` runs when packages were
// installed.
void run_standard_library_update(app_manager_t& app, std::function<void()> rescan);

} // namespace app
