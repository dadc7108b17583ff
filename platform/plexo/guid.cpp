/*
 * Converts ids between their text form and their 16 stored bytes: boost's uuid string parser reads
 * the text, and snprintf writes it back.
 */
#include "plexo/guid.h"

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace plexo {

guid_t parse_guid(std::string_view text)
{
    boost::uuids::uuid id;
    try {
        // Any exception that the parser throws becomes a std::runtime_error that quotes the
        // rejected text.
        id = boost::uuids::string_generator{}(text.begin(), text.end());
    } catch (const std::exception&) {
        throw std::runtime_error("invalid guid text: " + std::string(text));
    }
    guid_t g;
    std::copy(id.begin(), id.end(), g.bytes.begin());
    return g;
}

std::string guid_t::str() const
{
    // The text needs 38 characters (32 digits, 4 hyphens and 2 braces) plus the terminator, so 40
    // bytes hold it.
    char buf[40];
    const auto& b = bytes;
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

} // namespace plexo
