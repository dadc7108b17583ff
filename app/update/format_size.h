#pragma once

// Byte counts as the download dialog and the download run show and add them.

#include <cstdint>
#include <string>

namespace app {

// Two decimals and a unit ("B", "KB", "MB", "GB", "TB"): each unit step divides the whole
// count left over from the step before by 1024, and counts of 1024 TB and more stay in TB.
std::string format_size(std::uint64_t bytes);

// a + b, or the largest count when the sum does not fit: a total must never wrap round to
// a small number.
std::uint64_t add_sizes(std::uint64_t a, std::uint64_t b);

} // namespace app
