#pragma once

// Morton (Z-order) keys of points on the integer grid: points in the same or neighbouring
// unit cells get nearby keys.

#include "vorta_ns.h"

#include <cstdint>

namespace VORTA_NS {

// Each coordinate truncated toward zero to a 64-bit integer (NaN gives 0, values beyond
// the range saturate), its 21 low bits taken in two's complement (−1 gives 0x1FFFFF), and
// the three interleaved bit by bit: bit i of x to key bit 3i, of y to 3i + 1, of z to
// 3i + 2. A 63-bit key.
std::uint64_t morton_key(float x, float y, float z) noexcept;

} // namespace VORTA_NS
