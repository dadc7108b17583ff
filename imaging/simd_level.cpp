/*
 * Maps the processor capability level, read through a swappable function pointer, to the
 * kernel-variant index.
 */
#include "imaging/simd_level.h"

#include "os/cpu_level.h"

#include <atomic>

namespace gilext {

namespace {

std::uint32_t probe_cpu_level() { return os::cpu_level(); }

std::atomic<cpu_level_source> level_source{&probe_cpu_level};

} // namespace

int simd_level()
{
    return simd_level_for(level_source.load(std::memory_order_relaxed)());
}

cpu_level_source set_cpu_level_source(cpu_level_source source)
{
    // A null source restores the probe.
    return level_source.exchange(source ? source : &probe_cpu_level);
}

} // namespace gilext
