/*
 * Checks a release list in the background and, on the GUI thread, asks whether to get a newer
 * release. update splits the list address and starts get_async on the client. The completion posts
 * the reply through m_ui.post, and the posted task runs on_release_list only while the manager
 * still exists, which the weak pointer to m_alive checks. on_release_list finds the newest
 * version, asks through m_ui and passes the version to remember to the callback.
 */
#include "app/update/release_manager.h"

#include "app/core/jobs/message_box.h"
#include "app/update/version_number.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

namespace app {

// Yes downloads and No skips; any other answer, such as Cancel or closing the box, means remind
// later.
release_answer_t ask_with_message_box()
{
    const int answer = message_box(_("A new version of Lumivex is available, download?"), _("Update Available"),
                                   wxYES_NO | wxCANCEL | wxICON_INFORMATION | wxCENTRE);
    if (answer == wxYES)
        return release_answer_t::download;
    if (answer == wxNO)
        return release_answer_t::skip;
    return release_answer_t::remind_later;
}

unsigned int newest_release(const std::string& list)
{
    pugi::xml_document document;
    // Text that cannot be parsed gives 0, which is never newer than the current version.
    if (!document.load_buffer(list.data(), list.size()))
        return 0;
    unsigned int newest = 0;
    for (const pugi::xml_node release : document.child("release_list").children("release"))
        newest = std::max(newest, parse_version(release.attribute("version").value()));
    return newest;
}

std::pair<std::string, std::string> split_address(const std::string& address)
{
    const std::size_t scheme = address.find("://");
    const std::size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t slash = address.find('/', authority);
    if (slash == std::string::npos)
        return {address, {}};
    return {address.substr(0, slash), address.substr(slash + 1)};
}

release_manager_t::release_manager_t(std::string list_address, std::string page_address,
                                     std::shared_ptr<http_client_t> client, release_ui_t ui)
    : m_list_address(std::move(list_address)), m_page_address(std::move(page_address)), m_client(std::move(client)),
      m_ui(std::move(ui))
{
    // Without a client, a default one is made with no options.
    if (!m_client)
        m_client = std::make_shared<http_client_t>();
}

release_manager_t::~release_manager_t() = default;

void release_manager_t::update(int version, std::function<void(int)> callback)
{
    // With no address, the callback is never called.
    if (m_list_address.empty()) {
        wxLogMessage("No release list address is set: the release check does not run.");
        return;
    }
    const auto [server, path] = split_address(m_list_address);
    // The completion runs on the client's worker with its lock held: it only hands the
    // reply to the GUI thread.
    m_client->get_async(server, path,
                        [this, post = m_ui.post, alive = std::weak_ptr<bool>(m_alive), version,
                         callback = std::move(callback)](int code, const std::string&, const std::string& body) {
                            // On a transfer error the callback is never called either; the failure
                            // is only logged.
                            if (code != CURLE_OK) {
                                wxLogMessage("The release list could not be fetched: %s",
                                             curl_easy_strerror(static_cast<CURLcode>(code)));
                                return;
                            }
                            // The body is copied into the posted task. If the manager has been
                            // destroyed by the time the task runs, lock() fails and `this` is not
                            // used.
                            post([this, alive, body, version, callback] {
                                if (alive.lock())
                                    on_release_list(body, version, callback);
                            });
                        });
}

void release_manager_t::cancel()
{
    m_client->cancel_all();
}

void release_manager_t::on_release_list(const std::string& reply, int version,
                                        const std::function<void(int)>& callback)
{
    const unsigned int newest = newest_release(reply);
    int result = version;
    // With skip, the result is the newest version; with download or remind later, the result stays
    // at the given version.
    if (newest > static_cast<unsigned int>(version)) {
        switch (m_ui.ask()) {
        case release_answer_t::download:
            if (m_page_address.empty())
                wxLogMessage("No release page address is set: nothing to open.");
            else
                m_ui.open_page(m_page_address);
            break;
        case release_answer_t::skip:
            result = static_cast<int>(newest);
            break;
        case release_answer_t::remind_later:
            break;
        }
    }
    // Called on the GUI thread for every list that was fetched, also when nothing newer was found.
    callback(result);
}

} // namespace app
