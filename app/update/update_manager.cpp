/*
 * Runs the package check in two halves: update() fetches the list through the HTTP client, and its
 * completion either logs a failed fetch or posts the body to the GUI thread. There parse_list
 * reads the list, lets the user choose packages, downloads them behind the progress dialog and
 * hands the stats to the callback.
 */
#include "app/update/update_manager.h"

#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"
#include "app/core/text/utf8_text.h"
#include "app/update/package_download.h"
#include "app/update/release_manager.h"
#include "app/update/update_settings.h"

#include <curl/curl.h>

#include <wx/intl.h>
#include <wx/log.h>

namespace app {

update_manager_t::update_manager_t(std::string list_address, package_folder_of_t folder_of,
                                   std::shared_ptr<http_client_t> client, package_ui_t ui)
    : m_list_address(std::move(list_address)), m_folder_of(std::move(folder_of)), m_client(std::move(client)),
      m_ui(std::move(ui))
{
    // Without a shared client the manager owns one with default options, so m_client is never null
    // after construction.
    if (!m_client)
        m_client = std::make_shared<http_client_t>();
}

update_manager_t::~update_manager_t() = default;

bool update_manager_t::has_list_address() const
{
    return is_https_address(m_list_address);
}

void update_manager_t::update(unsigned int version, std::function<void(stats_t)> callback, bool blocking)
{
    // An empty or malformed address ends the check here with only a log line, and the callback
    // never runs.
    if (!has_list_address()) {
        wxLogMessage("No https:// package list address is set: the standard-library check does not run.");
        return;
    }
    const auto [server, path] = split_address(m_list_address);
    // In the background form this runs on the client's worker with its lock held: it only
    // hands the reply to the GUI thread.
    http_client_t::completion_t completion = [this, post = m_ui.post, alive = std::weak_ptr<bool>(m_alive), version,
                                              callback = std::move(callback)](int code, const std::string&,
                                                                              const std::string& body) {
        // A failed transfer posts nothing, so the callback never runs for it.
        if (code != CURLE_OK) {
            wxLogMessage("The package list could not be fetched: %s", curl_easy_strerror(static_cast<CURLcode>(code)));
            return;
        }
        // The body is captured by value, so it outlives the worker's reply until the GUI thread
        // gets to it.
        post([this, alive, body, version, callback] {
            // Locking the weak copy of m_alive guards the captured this: once the manager is
            // destroyed, the queued call does nothing.
            if (alive.lock())
                parse_list(body, version, callback);
        });
    };
    // Both forms go through the same completion, so even a blocking fetch is examined later on the
    // GUI thread.
    if (blocking)
        m_client->get(server, path, completion);
    else
        m_client->get_async(server, path, std::move(completion));
}

void update_manager_t::cancel()
{
    m_client->cancel_all();
}

void update_manager_t::parse_list(const std::string& text, unsigned int version,
                                  const std::function<void(stats_t)>& callback)
{
    const package_list_t list = read_package_list(text, version, address_folder(m_list_address), m_folder_of);
    stats_t stats = list.stats;
    // An unreadable reply still reaches the callback with the stats read so far, unlike a list
    // that is not newer.
    if (!list.readable) {
        wxLogMessage("The package list could not be read (the server answered with something else): nothing is offered.");
        callback(stats);
        return;
    }
    // Example: a list version equal to version (both 4.13.0, that is 0x040D00) stops here, with no
    // dialog and no callback.
    if (list.stats.list_version <= version)
        return;
    if (!list.offered.empty()) {
        const std::vector<package_t> chosen = m_ui.choose(list.offered);
        if (!chosen.empty()) {
            const std::int64_t range = download_range(chosen);
            download_result_t result;
            // The job writes result and stats through references, which stay valid because
            // run_download returns only after the job has ended.
            m_ui.run_download(range, [&](job_progress_t& progress) {
                result = download_packages(chosen, list.root, m_client->options(), progress, range, stats);
            });
            // A failed package sets stats.failed and shows an error box, and the callback below
            // still runs.
            if (!result.failed_package.empty()) {
                stats.failed = true;
                message_box(wxString::Format(_("The package \"%s\" could not be installed: %s"),
                                             wxString(result.failed_package), display_text(result.reason)),
                            _("Error"), wxOK | wxICON_ERROR | wxCENTRE);
            }
        }
    }
    callback(stats);
}

} // namespace app
