#pragma once

// The kernel-variant index by which the image library picks among the SIMD variants of its
// kernels: 3 at processor capability level 13 or more, 2 at 11 and 12 (AVX usable), 1 at 5
// to 10, 0 below 5. The level is asked anew at every call.

#include <cstdint>

namespace gilext {

int simd_level();

// The index for a given capability level.
constexpr int simd_level_for(std::uint32_t level)
{
    return level >= 13u ? 3 : level >= 11u ? 2 : level >= 5u ? 1 : 0;
}

// Test seam: where simd_level reads the capability level. Passing nullptr restores the
// processor probe; returns the source that was in place.
using cpu_level_source = std::uint32_t (*)();
cpu_level_source set_cpu_level_source(cpu_level_source source);

} // namespace gilext
