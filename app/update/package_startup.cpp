/*
 * Connects the package check to the application: it builds the update manager with the shared HTTP
 * client and a map from package type to library folder, and it runs the two checks. Settings are
 * read leniently from the settings map, with a missing or mistyped entry taking a default. The
 * start-up check passes the recorded list version and, on completion, stores the list's version
 * unless a download failed. The menu update passes 0 and stores the highest package version once
 * something was installed without failure.
 */
#include "app/update/package_startup.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/update/update_settings.h"

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <wx/intl.h>

namespace app {
namespace {

namespace fs = boost::filesystem;

unsigned int recorded_version(const plexo::any_map& settings)
{
    const auto entry = settings.find(settings_key::std_lib_version);
    if (entry == settings.end())
        return 0;
    // A missing entry, or one not stored as int, gives 0. A negative int turns into a large
    // unsigned value.
    const int* value = boost::any_cast<int>(&entry->second);
    return value ? static_cast<unsigned int>(*value) : 0;
}

bool may_ask_about_empty_library(const plexo::any_map& settings)
{
    const auto entry = settings.find(settings_key::show_std_lib_empty);
    if (entry == settings.end())
        return true;
    // A missing entry, or one not stored as bool, still allows the question.
    const bool* value = boost::any_cast<bool>(&entry->second);
    return value ? *value : true;
}

// A folder that is missing or cannot be read holds nothing the user could use either.
bool is_empty_folder(const fs::path& folder)
{
    boost::system::error_code ec;
    // Any error reading the folder counts as empty.
    const bool empty = fs::is_empty(folder, ec);
    return ec || empty;
}

bool standard_library_is_empty(const app_manager_t& app)
{
    const fs::path root = app.get_path(path_key::std_lib);
    // Only the environment, background and material folders are looked at; the asset folder is
    // not.
    for (const plexo::ustring* kind : {&path_key::env, &path_key::bkg, &path_key::mat})
        if (!is_empty_folder(root / app.get_path(*kind)))
            return false;
    return true;
}

bool check_can_run(const app_manager_t& app)
{
    return app.update_manager && app.update_manager->has_list_address();
}

} // namespace

void make_update_manager(app_manager_t& app, package_ui_t ui)
{
    // An existing client is reused as it is; only a new one gets the update options from the
    // settings.
    if (!app.http_client)
        app.http_client = std::make_shared<http_client_t>(update_http_options(app.settings));
    // Captures app by reference and is stored inside app.update_manager. An unknown type gives an
    // empty path, which read_package treats as not offered.
    package_folder_of_t folder_of = [&app](const std::string& type) -> fs::path {
        static const std::pair<const char*, const plexo::ustring*> kinds[] = {
            {"material", &path_key::mat}, {"environment", &path_key::env}, {"background", &path_key::bkg}, {"asset", &path_key::ast}};
        for (const auto& [name, key] : kinds)
            if (type == name)
                return app.get_path(path_key::std_lib) / app.get_path(*key);
        return {};
    };
    app.update_manager = std::make_shared<update_manager_t>(setting_text(app.settings, settings_key::package_list_url),
                                                            std::move(folder_of), app.http_client, std::move(ui));
}

void run_standard_library_check(app_manager_t& app, const ask_empty_library_t& ask, std::function<void()> rescan,
                                std::function<void()> done)
{
    if (!check_can_run(app))
        return;
    unsigned int version = recorded_version(app.settings);
    // With version 0 nothing has been recorded yet, and the check offers every missing package
    // anyway, so the question is skipped.
    if (version != 0 && may_ask_about_empty_library(app.settings) && standard_library_is_empty(app)) {
        const empty_library_answer_t answer = ask();
        if (answer.ok) {
            // Only a confirmed answer stores the checkbox and restarts from version 0; declining
            // keeps the recorded version.
            app.settings[settings_key::show_std_lib_empty] = !answer.dont_show_again;
            version = 0;
        }
    }
    app.update_manager->update(
        version,
        [&app, rescan = std::move(rescan), done = std::move(done)](const package_stats_t& stats) {
            // A failed download leaves the stored version unchanged, so the next start offers the
            // remaining packages again.
            if (!stats.failed)
                app.settings[settings_key::std_lib_version] = static_cast<int>(stats.list_version);
            if (stats.downloaded > 0 && rescan)
                rescan();
            if (done)
                done();
        },
        false);
}

void run_standard_library_update(app_manager_t& app, std::function<void()> rescan)
{
    if (!check_can_run(app)) {
        message_box(_("No standard library package list is set, so there is nothing to update from.\n"
                      "Its address is set in Downloads > Download Settings."),
                    _("Warning"),
                    wxOK | wxCENTRE);
        return;
    }
    app.update_manager->update(
        0,
        [&app, rescan = std::move(rescan)](const package_stats_t& stats) {
            // This runs even when the list could not be read, since it then offers nothing.
            if (stats.offered == 0)
                message_box(_("No updates available for download"), _("Warning"), wxOK | wxCENTRE);
            if (stats.downloaded > 0) {
                // The highest package version is stored here, not the list version that the
                // start-up check records.
                if (!stats.failed)
                    app.settings[settings_key::std_lib_version] = static_cast<int>(stats.highest_version);
                if (rescan)
                    rescan();
            }
        },
        true);
}

} // namespace app
