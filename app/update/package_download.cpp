/*
 * Fetches the chosen packages one after another over HTTPS, each into its own temporary zip file,
 * and unpacks each into its library folder. download_packages loops over the list and calls
 * install_package, which builds a temporary_archive_t and a transfer_t that libcurl's callbacks
 * share: receive writes, checks the size and reports progress, while check_cancel aborts on
 * cancellation. Any failure is thrown as download_failure, caught by the loop and turned into the
 * result. run_bytes carries the bytes already received from one package to the next, so progress
 * keeps rising across the whole run.
 */
#include "app/update/package_download.h"

#include "app/core/text/utf8_text.h"
#include "app/update/extract_zip.h"
#include "app/update/format_size.h"

#include <boost/filesystem/operations.hpp>

#include <curl/curl.h>

#include <wx/intl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace app {
namespace {

namespace fs = boost::filesystem;

// The only exception thrown inside this file; download_packages catches it and copies the reason
// into the result.
struct download_failure {
    std::string reason;
};

// The temporary archive: created new and readable by its owner only, under a name nobody
// can guess in advance, and removed whatever happens to the package.
class temporary_archive_t {
public:
    // Tries up to 100 random names. O_EXCL with O_NOFOLLOW means an existing file or link is never
    // opened. EEXIST moves on to another name; any other error stops at once, so errno still holds
    // that error for the message below.
    temporary_archive_t()
    {
        boost::system::error_code ec;
        const fs::path folder = fs::temp_directory_path(ec);
        if (ec)
            throw download_failure{"there is no folder for temporary files: " + ec.message()};
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_path = folder / fs::unique_path("%%%%-%%%%-%%%%-%%%%.zip");
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            throw download_failure{"cannot create a temporary file in " + folder.string() + ": " + std::strerror(errno)};
    }
    // Unlinks in every case, also after close() has released the descriptor, so the archive never
    // outlives the object.
    ~temporary_archive_t()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    temporary_archive_t(const temporary_archive_t&) = delete;
    temporary_archive_t& operator=(const temporary_archive_t&) = delete;

    // Loops over partial writes and retries on EINTR. A write that returns 0 or fails with another
    // error gives false, and receive then aborts the transfer.
    bool write(const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }
    // Swaps in -1 first so the destructor does not close the descriptor a second time.
    // install_package checks the result after the transfer.
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
    int m_fd = -1;
};

// One package's transfer, as libcurl's callbacks see it.
struct transfer_t {
    job_progress_t& progress;
    temporary_archive_t& archive;
    std::string name;
    // The size the list gives; 0 means unknown, which turns off the size checks and shows bytes
    // instead of a percentage.
    std::uint64_t listed = 0;
    std::uint64_t received = 0;
    // Bytes of the run before this package.
    std::uint64_t before = 0;
    // The run's progress range; reports are kept below it.
    std::int64_t range = 1;
    bool too_large = false;
    bool write_failed = false;
};

// The 128-bit product cannot overflow for any 64-bit count, and receive keeps received at or below
// listed, so the figure stays within 0 to 100. For example, 5 of 20 bytes gives "25%".
std::string label(const transfer_t& transfer)
{
    if (transfer.listed == 0)
        return transfer.name + " - " + format_size(transfer.received);
    const auto percent = static_cast<unsigned __int128>(transfer.received) * 100 / transfer.listed;
    return transfer.name + " - " + std::to_string(static_cast<std::uint64_t>(percent)) + "%";
}

// The run's bytes so far as a report that does not close the dialog.
std::int64_t report_value(const transfer_t& transfer)
{
    // The result is capped at range - 1, so only download_packages' final report reaches range.
    // For example, with range 1000 and 1200 bytes so far, the report is 999.
    const std::uint64_t total = add_sizes(transfer.before, transfer.received);
    return static_cast<std::int64_t>(std::min<std::uint64_t>(total, static_cast<std::uint64_t>(transfer.range - 1)));
}

// libcurl's write callback receives size * count bytes; any other return value, here
// CURL_WRITEFUNC_ERROR, makes libcurl abort the transfer.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& transfer = *static_cast<transfer_t*>(context);
    const std::size_t bytes = size * count;
    if (transfer.progress.is_cancelled())
        return CURL_WRITEFUNC_ERROR;
    // More than the list promised is not the package the user chose.
    if (transfer.listed != 0 && bytes > transfer.listed - transfer.received) {
        transfer.too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (!transfer.archive.write(data, bytes)) {
        transfer.write_failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer.received += bytes;
    transfer.progress.update(report_value(transfer), label(transfer));
    return bytes;
}

// Ends a transfer that waits for a server that sends nothing once the user has cancelled.
int check_cancel(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes libcurl abort the transfer.
    return static_cast<transfer_t*>(context)->progress.is_cancelled() ? 1 : 0;
}

std::string transfer_failure(CURL* easy, CURLcode code, const transfer_t& transfer)
{
    // An error status says more than the size of its page.
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        return "the server answered with HTTP status " + std::to_string(status);
    // Covers both the callback's own check and libcurl's refusal of an announced length above
    // CURLOPT_MAXFILESIZE_LARGE.
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return "the server sent more than the " + std::to_string(transfer.listed) + " bytes the package list gives";
    if (transfer.write_failed)
        return std::string("cannot write the temporary file: ") + std::strerror(errno);
    return curl_easy_strerror(code);
}

// Fetches and unpacks one package; throws download_failure. False when the user cancelled.
bool install_package(const package_record_t& package, const std::string& root, const http_options_t& options,
                     job_progress_t& progress, std::int64_t range, std::uint64_t& run_bytes)
{
    // Declared before the handle, so the handle is cleaned up before the archive is unlinked, and
    // no callback can reach a removed file.
    temporary_archive_t archive;
    // The list's size becomes listed, received starts at 0, and before takes the run's bytes so
    // far.
    transfer_t transfer{progress, archive, to_utf8(package.url), package.size, 0, run_bytes, range};
    // Shows the package at once, before its first byte arrives.
    progress.update(report_value(transfer), label(transfer));

    const std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        throw download_failure{"cannot start a transfer"};
    const std::string address = root + "/" + transfer.name;
    // Copied so the caller's options stay unchanged for later packages.
    http_options_t package_options = options;
    // libcurl refuses a body announced larger than listed before it arrives; the callback
    // stops one that grows past it unannounced. Unknown sizes have no limit.
    package_options.max_body_bytes = package.size;
    curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
    apply_http_options(easy.get(), package_options);
    // An error page must not be taken for the archive.
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer);
    // Without this, libcurl never calls the transfer-info callback, and cancellation during a
    // silent wait would go unnoticed.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, check_cancel);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(easy.get());
    // Counted even after a failure, so the next package's reports start after this one's bytes.
    run_bytes = add_sizes(run_bytes, transfer.received);
    // Closed before any check, so the descriptor is released on every path and the file is
    // complete before it is unpacked.
    const bool closed = archive.close();
    // Checked before the result code, because a transfer aborted by the callbacks also ends with
    // an error code; this way a cancellation is not reported as a failure.
    if (progress.is_cancelled())
        return false;
    if (code != CURLE_OK)
        throw download_failure{transfer_failure(easy.get(), code, transfer)};
    if (!closed)
        throw download_failure{std::string("cannot write the temporary file: ") + std::strerror(errno)};
    // Catches a body that ended short of the listed size. One that ran longer was already stopped
    // by receive.
    if (package.size != 0 && transfer.received != package.size)
        throw download_failure{"received " + std::to_string(transfer.received) + " bytes where the package list gives " +
                               std::to_string(package.size)};
    std::string reason;
    if (!extract_zip(wxString(package.folder), wxString::FromUTF8(archive.path().string()), {}, &reason))
        throw download_failure{"the archive cannot be unpacked: " + reason};
    return true;
}

} // namespace

// Packages of unknown size add 0; if every size is unknown, the range is 1.
std::int64_t download_range(const std::vector<package_record_t>& chosen)
{
    std::uint64_t total = 0;
    for (const package_record_t& package : chosen)
        total = add_sizes(total, package.size);
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::clamp<std::uint64_t>(total, 1, largest));
}

download_result_t download_packages(const std::vector<package_record_t>& chosen, const std::string& root,
                                    const http_options_t& options, job_progress_t& progress, std::int64_t range,
                                    package_stats_t& stats)
{
    // The library is set up before the first handle is made.
    init_http_library();
    download_result_t result;
    std::uint64_t run_bytes = 0;
    for (const package_record_t& package : chosen) {
        if (progress.is_cancelled())
            break;
        try {
            // false means the user cancelled, so that package is not counted.
            if (install_package(package, root, options, progress, range, run_bytes))
                ++stats.downloaded;
        } catch (const download_failure& failure) {
            result.failed_package = package.url;
            result.reason = failure.reason;
            break;
        }
    }
    // A failure takes precedence: if the user cancels while a package fails, the run is reported
    // as failed, not cancelled.
    result.cancelled = progress.is_cancelled() && result.failed_package.empty();
    // The single report that reaches range, sent however the run ended.
    progress.update(range, wxString(result.cancelled ? _("Cancelled") : _("Done")).utf8_string());
    return result;
}

} // namespace app
