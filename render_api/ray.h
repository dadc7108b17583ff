#pragma once

// The public ray of the renderer's generate_ray and intersect queries (48 bytes).

#include "render_api/math.h"

#include <cstdint>

namespace vorta {

struct ray {
    math::vec<float, 3> origin;
    math::vec<float, 3> direction;
    float tnear = 0;
    float tfar = 0;
    float time = 0;
    std::int32_t mask = -1;
};
static_assert(sizeof(ray) == 48);

} // namespace vorta
