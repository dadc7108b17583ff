#pragma once

#include <cstddef>
#include <cstdint>

// Bounds of the property-map byte format, shared by its writer and reader so that
// whatever is written can be read back.
namespace plexo::detail {

constexpr int max_value_depth = 64;                       // nested values (maps in maps ...)
constexpr std::size_t max_size_field = 0xFFFFFFFFu;       // 32-bit lengths and counts
constexpr std::uint64_t max_map_record = std::uint64_t(1) << 34; // 16 GiB for one map

} // namespace plexo::detail
