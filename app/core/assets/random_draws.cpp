#include "app/core/assets/random_draws.h"

#include <cstdint>
#include <mutex>

namespace app {
namespace {

// A linear congruential step whose upper bits give 15 well-mixed bits per draw.
struct sequence_t {
    std::mutex mutex;
    std::uint32_t state = 1;
};

sequence_t& sequence()
{
    static sequence_t instance;
    return instance;
}

} // namespace

int random_draw() noexcept
{
    sequence_t& s = sequence();
    const std::lock_guard lock(s.mutex);
    s.state = s.state * 1103515245u + 12345u;
    return static_cast<int>((s.state >> 16) & 0x7fffu);
}

void seed_random_draws(unsigned seed) noexcept
{
    sequence_t& s = sequence();
    const std::lock_guard lock(s.mutex);
    s.state = seed;
}

} // namespace app
