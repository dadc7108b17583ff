/*
 * Builds the assistant service's HTTP request from the user's settings. assistant_service reads
 * the address, key and CA file, configured decides whether they can be sent, and
 * make_helper_request fills in the URL, the two headers and a JSON body holding the thread id and
 * the question. json_string escapes the body texts, and make_helper_thread_id joins the client id
 * to a UUID drawn by random_uuid_v4 from getrandom.
 */
#include "app/update/assistant_request.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace app {
namespace {

bool starts_with_https(const std::string& url)
{
    constexpr std::string_view scheme = "https://";
    return url.size() > scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool has_control_character(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above, such as UTF-8 sequences, are not treated as control characters.
        return u < 0x20 || u == 0x7f;
    });
}

std::string text_setting(const plexo::any_map& settings, const plexo::ustring& key)
{
    std::string value;
    try_get_param(settings, key, value);
    return value;
}

} // namespace

bool assistant_service_t::configured() const
{
    // A line break in the key would let it add headers of its own.
    return starts_with_https(url) && !has_control_character(url) && !key.empty() && !has_control_character(key);
}

assistant_service_t assistant_service(const plexo::any_map& settings)
{
    return {text_setting(settings, settings_key::assistant_url), text_setting(settings, settings_key::assistant_key),
            text_setting(settings, settings_key::assistant_ca_file)};
}

std::string json_string(std::string_view text)
{
    std::string out;
    // The reserve covers the text and its two quotation marks; escapes may grow the string beyond
    // that.
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string random_uuid_v4()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may fill fewer bytes than asked or be interrupted, so the loop resumes at filled.
    // EINTR retries, and zero or any other error throws.
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("The system's random source cannot be read");
        filled += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits, 36 characters
        // in all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string make_helper_thread_id(const std::string& client_id)
{
    return "[" + client_id + "]-" + random_uuid_v4();
}

void make_helper_request(const assistant_service_t& service, const std::string& thread_id,
                         const std::string& question, std::string& url, std::vector<std::string>& headers,
                         std::string& body)
{
    url = service.url;
    // The key goes into the header verbatim; only configured() rules out line breaks in it, so
    // callers check it first.
    headers = {"api-key: " + service.key, "Content-Type: application/json"};
    body = "{\"thread_id\": " + json_string(thread_id) + ", \"query\": " + json_string(question) + "}";
}

} // namespace app
