#include "app/update/http_options.h"

#include <curl/curl.h>

#include <limits>
#include <stdexcept>

namespace {

curl_off_t as_curl_size(std::uint64_t bytes)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max());
    return static_cast<curl_off_t>(bytes > largest ? largest : bytes);
}

} // namespace

void apply_http_options(CURL* easy, const http_options_t& options)
{
    // Plain HTTP is refused outright, also as a redirect target: nothing the program asks
    // for or sends may travel in the clear. An address without a scheme counts as plain
    // HTTP to libcurl, so it is refused too.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty()) {
        // The configured bundle replaces the system's authorities; the certificate folder
        // would otherwise still vouch for the server.
        curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.stall_bytes_per_second);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_time.count()));
    if (options.max_body_bytes != 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, as_curl_size(options.max_body_bytes));
    // Time-outs must not be delivered by signals in a program with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}

void init_http_library()
{
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        throw std::runtime_error(std::string("Cannot initialise the HTTP library: ") + curl_easy_strerror(code));
}
