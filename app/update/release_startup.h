#pragma once

// The start-up's part of the update checks: the shared HTTP client and the release check,
// both made from the settings, and the check started in the background.

#include "app/update/release_manager.h"

#include <functional>

namespace app {

class app_manager_t;

// Makes `app.http_client` when there is none yet (with the "update ca file" setting) and
// `app.release_manager` (with the "release list url" and "release page url" settings) and
// starts the check against the larger of the setting "release update" (0 when absent or
// not an int) and the program's version. When the check answers, on the GUI thread, its
// version is stored as "release update" and then `after` runs (the standard-library
// check). Without a list address `after` runs at once, queued to the GUI thread; a list
// that cannot be fetched never answers, and `after` does not run.
void start_release_check(app_manager_t& app, release_ui_t ui, std::function<void()> after);

} // namespace app
