/*
 * Turns byte counts into short text with a unit, and adds counts without letting them wrap round.
 */
#include "app/update/format_size.h"

#include <charconv>
#include <limits>

namespace app {

std::string format_size(std::uint64_t bytes)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double shown = static_cast<double>(bytes);
    unsigned unit = 0;
    // Example: 1572864 bytes give 1536 KB on the first step, then 1536 / 1024 = 1.5, so "1.50 MB";
    // each fraction comes from the whole count the step before left.
    while (bytes >= 1024 && unit < 4) {
        shown = static_cast<double>(bytes) / 1024.0;
        bytes >>= 10;
        ++unit;
    }
    // A point as the decimal separator, whatever locale the toolkit has set.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, shown, std::chars_format::fixed, 2).ptr;
    return std::string(text, end) + " " + units[unit];
}

std::uint64_t add_sizes(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    return a > largest - b ? largest : a + b;
}

} // namespace app
