#include "render_api/aligned.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vorta::sys {

namespace {

constexpr std::size_t distance_bytes = sizeof(std::int32_t);

[[noreturn]] void allocation_failed() { throw std::runtime_error("memory allocation failed"); }

} // namespace

void* aligned_malloc(std::size_t size, std::size_t alignment)
{
    // The distance below the block is at most alignment + 4 and must fit 32 bits; the
    // raw request size + alignment + 4 must not wrap.
    if (alignment > std::size_t(std::numeric_limits<std::int32_t>::max()) - distance_bytes ||
        size > std::numeric_limits<std::size_t>::max() - alignment - distance_bytes)
        allocation_failed();
    auto* m = static_cast<std::uint8_t*>(std::malloc(size + alignment + distance_bytes));
    if (!m)
        allocation_failed();
    // The smallest multiple of alignment strictly above m + 4.
    const auto c = reinterpret_cast<std::uintptr_t>(m) + distance_bytes;
    const std::uintptr_t result = c - (c % alignment) + alignment;
    const auto distance = static_cast<std::int32_t>(result - reinterpret_cast<std::uintptr_t>(m));
    std::memcpy(reinterpret_cast<void*>(result - distance_bytes), &distance, distance_bytes);
    return reinterpret_cast<void*>(result);
}

void aligned_free(void* p) noexcept
{
    std::int32_t distance;
    std::memcpy(&distance, static_cast<std::uint8_t*>(p) - distance_bytes, distance_bytes);
    std::free(static_cast<std::uint8_t*>(p) - distance);
}

} // namespace vorta::sys
