#pragma once

// Statistics of the passes since the last restart, shared with the program's pass
// observers. Every field is guarded by `mutex`; times are steady-clock nanoseconds.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace vorta {

// Nanoseconds of the monotonic clock, the time base of every render-core time stamp.
inline std::int64_t steady_now_ns() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct render_stats_t {
    std::mutex mutex;
    std::int64_t last_update = steady_now_ns(); // last reset or finished pass
    float samples_per_pixel = 0;                // accumulated since the last restart
    std::int64_t start = steady_now_ns();       // last reset
    std::int64_t total_time = 0;                // sum of the finished passes since the reset
    std::int64_t last_pass_time = 0;            // duration of the last finished pass
    std::int64_t pixel_count = 0;               // sample count of the last full-resolution pass
};

} // namespace vorta
