/*
 * Reads, checks and writes the update settings in the application's any_map, where each address is
 * held as std::string text and a setting that is not set is an absent key.
 */
#include "app/update/update_settings.h"

#include "app/core/document/app_keys.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace app {

// A key holding anything but a std::string reads as empty, the same as a missing key.
std::string setting_text(const plexo::any_map& settings, const plexo::ustring& key)
{
    const auto entry = settings.find(key);
    if (entry == settings.end())
        return {};
    if (const auto* text = boost::any_cast<std::string>(&entry->second))
        return *text;
    return {};
}

http_options_t update_http_options(const plexo::any_map& settings)
{
    http_options_t options;
    options.ca_file = setting_text(settings, settings_key::update_ca_file);
    return options;
}

bool is_https_address(const std::string& address)
{
    if (!boost::algorithm::istarts_with(address, "https://") || address.size() == 8)
        return false;
    // Any space, control character or DEL anywhere in the text rejects it.
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127)
            return false;
    return address[8] != '/';
}

update_addresses_t read_update_addresses(const plexo::any_map& settings)
{
    return {setting_text(settings, settings_key::release_list_url), setting_text(settings, settings_key::release_page_url),
            setting_text(settings, settings_key::update_ca_file), setting_text(settings, settings_key::package_list_url)};
}

namespace {

void store(plexo::any_map& settings, const plexo::ustring& key, const std::string& text)
{
    if (text.empty())
        settings.erase(key);
    else
        settings[key] = text;
}

} // namespace

std::string check_update_addresses(const update_addresses_t& addresses)
{
    // The checks run in this order and only the first problem's message is returned; empty
    // addresses always pass.
    if (!addresses.release_list_url.empty() && !is_https_address(addresses.release_list_url))
        return "The release list address must be a full address beginning with https://";
    if (!addresses.release_page_url.empty() && !is_https_address(addresses.release_page_url))
        return "The release page address must be a full address beginning with https://";
    if (!addresses.package_list_url.empty() && !is_https_address(addresses.package_list_url))
        return "The package list address must be a full address beginning with https://";
    boost::system::error_code ec;
    // The error_code form keeps a filesystem error from throwing, and opening the stream then
    // tests that the file can actually be read.
    if (!addresses.ca_file.empty() &&
        (!boost::filesystem::is_regular_file(addresses.ca_file, ec) || !std::ifstream(addresses.ca_file, std::ios::binary)))
        return "The certificate file cannot be read: " + addresses.ca_file;
    return {};
}

void write_update_addresses(plexo::any_map& settings, const update_addresses_t& addresses)
{
    // store erases the key for an empty text, so clearing a field in the dialog makes its setting
    // absent again.
    store(settings, settings_key::release_list_url, addresses.release_list_url);
    store(settings, settings_key::release_page_url, addresses.release_page_url);
    store(settings, settings_key::update_ca_file, addresses.ca_file);
    store(settings, settings_key::package_list_url, addresses.package_list_url);
}

} // namespace app
