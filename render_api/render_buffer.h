#pragma once

// The image an integrator publishes after each pass, shared with the program's pass
// observers. Every field is guarded by `mutex`.

#include "render_api/aligned.h"
#include "render_api/math.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vorta {

struct render_buffer_t {
    using pixel_t = math::vec<float, 4>; // linear RGBA

    std::mutex mutex;
    std::int64_t stamp = 0;             // steady-clock nanoseconds of the last change
    std::int32_t width = 0, height = 0; // size of the image in `pixels`
    float scale[4] = {1, 1, 1, 1};      // gain times the per-channel scale, and 1 for alpha
    float gamma = 1;                    // display gamma
    std::vector<pixel_t, sys::aligned_allocator<pixel_t, 64>> pixels; // rows top to bottom
};

} // namespace vorta
