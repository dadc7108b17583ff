#pragma once

// The standard library's package check: fetches the package list, offers the packages that
// are missing or older than the list's in the download dialog, downloads and unpacks the
// chosen ones behind a progress dialog, and reports the result. The windows it needs come
// in as functions, so the check runs and is tested without any.

#include "app/core/jobs/job_progress.h"
#include "app/update/http_client.h"
#include "app/update/package_list.h"
#include "app/update/package_records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// What the check needs of the program's windows; every function must be set.
struct package_ui_t {
    // Runs the call later on the GUI thread (the main window's CallAfter).
    std::function<void(std::function<void()>)> post;
    // The download dialog over the offered packages: the chosen ones in the dialog's order,
    // or none when the user cancelled.
    std::function<std::vector<package_record_t>(const std::vector<package_record_t>& offered)> choose;
    // Runs the job behind the modal "Downloading packages..." dialog (with Cancel) of the
    // given range and returns once the job has ended.
    std::function<void(std::int64_t range, const std::function<void(job_progress_t&)>& job)> run_download;
};

class update_manager_t {
public:
    using package_t = package_record_t;
    using stats_t = package_stats_t;

    // `list_address` is the setting "package list url": a full https:// address, whose
    // folder is also the archives' root unless the list names one. `folder_of` gives the
    // library folder of each package type. Without a client the check makes its own.
    update_manager_t(std::string list_address, package_folder_of_t folder_of, std::shared_ptr<http_client_t> client,
                     package_ui_t ui);
    ~update_manager_t();
    update_manager_t(const update_manager_t&) = delete;
    update_manager_t& operator=(const update_manager_t&) = delete;

    // Whether a list address is set: without one no check runs.
    bool has_list_address() const;
    // The user set another address: the next check fetches that list (GUI thread).
    void set_list_address(std::string list_address) { m_list_address = std::move(list_address); }

    // Starts a check against `version` (0: every readable list is examined). Blocking, the
    // list is fetched on the calling thread, else in the background; either way the list is
    // examined later on the GUI thread and the callback runs there at most once, after the
    // dialogs and any download have ended. A list that cannot be fetched, and a list whose
    // version is not above `version`, end the check without the callback.
    void update(unsigned int version, std::function<void(stats_t)> callback, bool blocking);

    // The main window closes: every queued transfer of the client is dropped (those of other
    // users of a shared client too), so no dialog and no callback follow.
    void cancel();

    // The list has arrived (GUI thread).
    void parse_list(const std::string& text, unsigned int version, const std::function<void(stats_t)>& callback);

    const std::shared_ptr<http_client_t>& client() const { return m_client; }

private:
    std::string m_list_address;
    package_folder_of_t m_folder_of;
    std::shared_ptr<http_client_t> m_client;
    package_ui_t m_ui;
    // Expires with this object: a reply queued to the GUI thread then finds no check to finish.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
