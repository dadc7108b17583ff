/*
 * Picks the online help address from the settings and checks which addresses may be handed to a
 * browser. The default address is used when the setting is missing or empty.
 */
#include "app/core/help/online_help.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>

namespace app {

const char* const default_online_help_address = "https://www.lumivex.com/help/";

std::string online_help_address(const plexo::any_map& settings)
{
    std::string address;
    if (try_get_param(settings, settings_key::online_help_url, address) && !address.empty())
        return address;
    return default_online_help_address;
}

bool is_web_address(const std::string& address)
{
    std::size_t scheme = 0;
    if (boost::algorithm::istarts_with(address, "https://"))
        scheme = 8;
    else if (boost::algorithm::istarts_with(address, "http://"))
        scheme = 7;
    else
        return false;
    if (address.size() == scheme || address[scheme] == '/')
        return false;
    // The whole address is scanned, scheme included, for bytes below 0x20 and for DEL.
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

} // namespace app
