#include "model_io/import_budget.h"

#include <algorithm>

namespace model_io {

namespace {

constexpr std::uint64_t address_space_floor = std::uint64_t(1) << 30;
constexpr std::uint64_t address_space_per_byte = 64;
constexpr std::uint32_t cpu_floor = 10;
constexpr std::uint64_t bytes_per_cpu_second = std::uint64_t(1) << 20;

} // namespace

import_budget_t import_budget(std::uint64_t input_bytes)
{
    // Saturating: a file can claim no more than the largest budget.
    const std::uint64_t bytes = std::min<std::uint64_t>(input_bytes, std::uint64_t(1) << 50);
    const std::uint64_t seconds = std::min<std::uint64_t>(cpu_floor + bytes / bytes_per_cpu_second, UINT32_MAX / 4);
    return {address_space_floor + bytes * address_space_per_byte, static_cast<std::uint32_t>(seconds)};
}

// Twice the processor time and a few seconds: reading files from a slow disk blocks too.
std::uint32_t blocked_seconds_for(std::uint32_t cpu_seconds) { return cpu_seconds > UINT32_MAX / 4 ? UINT32_MAX : 2 * cpu_seconds + 5; }

} // namespace model_io
