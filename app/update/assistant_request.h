#pragma once

// The assistant service's request: where it goes, the two headers and the JSON body, and
// the conversation's thread id. The address and the key are the user's settings; the key
// is a secret that only ever travels in the request's header.

#include "plexo/any_map.h"

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct assistant_service_t {
    std::string url;     // a full https:// address
    std::string key;     // the service's access key
    std::string ca_file; // empty: the system's certificate authorities

    // An https:// address and a key that fits in one header line: without both the chat
    // sends nothing.
    bool configured() const;
};

// The settings "assistant url", "assistant key" and "assistant ca file" (texts; an absent
// or non-text value counts as empty).
assistant_service_t assistant_service(const plexo::any_map& settings);

// `text` as a JSON string, quotation marks included: '"', '\' and every control character
// below U+0020 escaped, everything else (UTF-8 too) unchanged.
std::string json_string(std::string_view text);

// A random version-4 UUID in its 36-character lower-case text form, from the operating
// system's cryptographic random source.
std::string random_uuid_v4();

// "[" + client id + "]-" + a new random_uuid_v4(): one conversation on the server.
std::string make_helper_thread_id(const std::string& client_id);

// Fills the request for one question (UTF-8): the service's address, exactly the headers
// "api-key: KEY" and "Content-Type: application/json", and the body
// {"thread_id": "...", "query": "..."}.
void make_helper_request(const assistant_service_t& service, const std::string& thread_id,
                         const std::string& question, std::string& url, std::vector<std::string>& headers,
                         std::string& body);

} // namespace app
