#pragma once

#include "plexo/export.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace plexo {

// A 16-byte interface or class id. Bytes are stored in the order of the digit pairs
// of the text form; ids compare as 16 bytes.
struct PLEXO_API guid_t {
    std::array<std::uint8_t, 16> bytes{};

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, either case);
    // malformed text throws std::runtime_error.
    static guid_t parse(std::string_view text);
    std::string str() const; // upper-case text in braces

    friend bool operator==(const guid_t&, const guid_t&) = default;
    friend auto operator<=>(const guid_t&, const guid_t&) = default;
};

PLEXO_API guid_t parse_guid(std::string_view text);

inline guid_t guid_t::parse(std::string_view text) { return parse_guid(text); }

} // namespace plexo
