#pragma once

// The check for a newer release of the program: fetches the release list in the
// background, and when it names a newer release than the one given, asks the user whether
// to download it, skip it or be reminded later. The windows it needs come in as functions,
// so the check runs and is tested without any.

#include "app/update/http_client.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace app {

enum class release_answer_t { download, skip, remind_later };

// What the check needs of the program's windows; every function must be set.
struct release_ui_t {
    // Runs the call later on the GUI thread (the main window's CallAfter); a call that
    // arrives after the main window has gone is dropped.
    std::function<void(std::function<void()>)> post;
    // Offers the newer release ("Update Available") and returns the user's answer.
    std::function<release_answer_t()> ask;
    // Opens the address in the default web browser.
    std::function<void(const std::string&)> open_page;
};

// The offer as a message box through app::message_box: Yes is "Download", No is "Skip this
// version", anything else "Remind me later".
release_answer_t ask_with_message_box();

// The newest version (see parse_version) among the `release` elements of a `release_list`
// document; 0 when the text is no such document or names no readable version.
unsigned int newest_release(const std::string& list);

// The server and path whose join by the HTTP client (server + "/" + path) is `address`
// itself: the request goes exactly where the setting says.
std::pair<std::string, std::string> split_address(const std::string& address);

class release_manager_t {
public:
    // `list_address` and `page_address` are the settings "release list url" and "release
    // page url"; without a client the check makes its own.
    release_manager_t(std::string list_address, std::string page_address, std::shared_ptr<http_client_t> client,
                      release_ui_t ui);
    ~release_manager_t();
    release_manager_t(const release_manager_t&) = delete;
    release_manager_t& operator=(const release_manager_t&) = delete;

    // Starts a check against `version` and returns at once. The callback runs at most once,
    // on the GUI thread, with the version the next check is to compare against: the newest
    // release when the user skips it, `version` otherwise. A list that cannot be fetched
    // ends the check without a box and without the callback; so does a missing address.
    void update(int version, std::function<void(int)> callback);

    // The main window closes: every queued transfer of the client is dropped (those of other
    // users of a shared client too), so no box and no callback follow.
    void cancel();

    // The reply has arrived (GUI thread).
    void on_release_list(const std::string& reply, int version, const std::function<void(int)>& callback);

    const std::shared_ptr<http_client_t>& client() const { return m_client; }

private:
    std::string m_list_address;
    std::string m_page_address;
    std::shared_ptr<http_client_t> m_client;
    release_ui_t m_ui;
    // Expires with this object: a reply queued to the GUI thread then finds no check to finish.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
