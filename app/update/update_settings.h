#pragma once

// The update checks' settings, read from the application settings map.

#include "app/update/http_options.h"

#include "plexo/any_map.h"

#include <string>

namespace app {

// The text stored under `key`; empty when the key is absent or holds no text.
std::string setting_text(const plexo::any_map& settings, const plexo::ustring& key);

// "https://" and at least a host after it, with nothing (blanks, control characters)
// that libcurl or the desktop's opener would take apart differently from a reader of
// the setting.
bool is_https_address(const std::string& address);

// The transfer options for the update servers: the default time-outs and limits, and the
// certificate bundle of the "update ca file" setting.
http_options_t update_http_options(const plexo::any_map& settings);

// The update settings as the Downloads dialog edits them.
struct update_addresses_t {
    std::string release_list_url;
    std::string release_page_url;
    std::string ca_file;
    std::string package_list_url; // the standard library's package list
};

update_addresses_t read_update_addresses(const plexo::any_map& settings);

// Why `addresses` cannot be stored (a message for the user), or empty when they can: each
// address is empty or a full https:// address, and the certificate file is empty or a
// file that can be read.
std::string check_update_addresses(const update_addresses_t& addresses);

// Stores `addresses`; an empty one removes its key, so the setting is absent again.
void write_update_addresses(plexo::any_map& settings, const update_addresses_t& addresses);

} // namespace app
