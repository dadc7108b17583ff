#pragma once

// Typed calls over the emitters' query records: the record of pointers is built on the
// helper's own frame, and the answer comes back empty when the emitter reports it not valid.

#include "vorta_ns.h"

#include "base/i_instance.h"
#include "base/light_queries.h"
#include "base/path_context.h"
#include "math/vec.h"
#include "simd/float4.h"

#include <cstdint>
#include <optional>

namespace VORTA_NS {

// A point drawn on an emitter, seen from the query's position.
struct emitter_draw_t {
    direction_pdf_t direction; // towards the point, with its solid-angle density
    float distance = 0;
    simd::float4 weight; // radiance over density
    bool is_delta = false;
};

// Draws a point of the emitter's `shape` and `primitive` with `u`; the point's surface goes
// to `surface`. The emitter reads the context's pool.
inline std::optional<emitter_draw_t> sample_emitter(i_instance_t& emitter, const simd::float4& position,
                                                    const math::vec2f& u, std::int32_t shape, std::uint32_t primitive,
                                                    surface_record_t& surface, path_context_t& context)
{
    emitter_draw_t d{{}, 0.0f, simd::float4(0.0f), false};
    bool valid = false;
    emitter.sample_emitter({&position, &u, &shape, &primitive, &surface, &d.direction, &d.distance, &d.weight,
                            &d.is_delta, &valid, static_cast<void*>(&context)});
    if (!valid)
        return std::nullopt;
    return d;
}

} // namespace VORTA_NS
