#include "shapes/morton.h"

#include <cmath>

namespace VORTA_NS {

namespace {

std::uint64_t low_21_bits(float c) noexcept
{
    constexpr float limit = 9.2233715e18f; // the largest float below 2^63
    std::int64_t i = 0;
    if (c >= limit)
        i = INT64_MAX;
    else if (c <= -limit)
        i = INT64_MIN;
    else if (c == c)
        i = std::int64_t(c); // truncation toward zero
    return std::uint64_t(i) & 0x1FFFFFu;
}

// The 21 bits of v moved to every third bit: bit i to bit 3i.
std::uint64_t spread_by_three(std::uint64_t v) noexcept
{
    v = (v | (v << 32)) & 0x001F00000000FFFFull;
    v = (v | (v << 16)) & 0x001F0000FF0000FFull;
    v = (v | (v << 8)) & 0x100F00F00F00F00Full;
    v = (v | (v << 4)) & 0x10C30C30C30C30C3ull;
    v = (v | (v << 2)) & 0x1249249249249249ull;
    return v;
}

} // namespace

std::uint64_t morton_key(float x, float y, float z) noexcept
{
    return spread_by_three(low_21_bits(x)) | (spread_by_three(low_21_bits(y)) << 1) |
           (spread_by_three(low_21_bits(z)) << 2);
}

} // namespace VORTA_NS
