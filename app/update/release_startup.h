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
// version is stored as "release update"; then, and also when the check ends without an
// answer (no list address, the list could not be fetched), `after` runs once on the GUI
// thread (the standard-library check).
void start_release_check(app_manager_t& app, release_ui_t ui, std::function<void()> after);

} // namespace app
