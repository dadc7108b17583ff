/*
 * Builds the emitter record of one face of a surface primitive, turns a record into the light
 * BVH's clustering summary, and builds and searches the table from a hit surface back to its
 * emitter. make_emitter_lookup sorts by (instance, shape, primitive), and find_emitter
 * binary-searches that same order, so it needs a table made by make_emitter_lookup.
 */
#include "lights/emitter_record.h"

#include "math/constants.h"

#include <algorithm>
#include <tuple>

namespace VORTA_NS {

using simd::float4;

namespace {

// A NaN lane counts as an axis, since NaN != 0 is true.
bool has_axis(const float4& a) noexcept { return a.x() != 0 || a.y() != 0 || a.z() != 0; }

// a / |a| over x, y, z with a zero fourth lane. The refined estimate is accurate to a few
// ulp, enough for a cone axis.
float4 unit(const float4& a) noexcept
{
    // The mask keeps the x, y and z bits and zeroes the fourth lane.
    return simd::normalize3(a) & float4(_mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}

// Compares instance first, then shape, then primitive.
auto sort_key(const emitter_lookup_t& e) noexcept { return std::tie(e.instance, e.shape, e.primitive); }

} // namespace

emitter_record_t make_surface_emitter(const float4& lower, const float4& upper, const float4& normal, float power,
                                      std::int32_t shape, std::uint32_t primitive, const float4& p0, const float4& p1,
                                      const float4& p2) noexcept
{
    emitter_record_t r;
    const bool oriented = has_axis(normal);
    r.kind = oriented ? emitter_oriented : emitter_unoriented;
    r.bounds_min = lower;
    r.bounds_max = upper;
    r.axis = oriented ? unit(normal) : float4();
    r.theta_o = 0;
    r.theta_e = math::half_pi;
    r.power = power;
    r.shape = shape;
    r.primitive = primitive;
    r.corner0 = p0;
    r.corner1 = p1;
    r.corner2 = p2;
    return r;
}

emission_info_t make_emission_info(const emitter_record_t& record) noexcept
{
    emission_info_t e;
    e.bounds_min = record.bounds_min;
    e.bounds_max = record.bounds_max;
    e.theta_e = record.theta_e;
    // NaN > 0 is false, so NaN takes the 0 branch too.
    e.power = record.power > 0 ? record.power : 0.0f; // NaN and negative powers count as 0
    if (has_axis(record.axis)) {
        e.axis = unit(record.axis);
        e.theta_o = record.theta_o;
    } else {
        // An emitter without orientation gets the full-sphere cone, which no merge can narrow.
        e.axis = float4(0, 0, 1, 0);
        e.theta_o = math::pi;
    }
    return e;
}

std::vector<emitter_lookup_t> make_emitter_lookup(std::span<const emitter_record_t> records)
{
    std::vector<emitter_lookup_t> table;
    // One slot more for the environment entry.
    table.reserve(records.size() + 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const emitter_record_t& r = records[i];
        // A negative shape or instance turns into a large unsigned value, e.g. -1 becomes
        // 0xFFFFFFFF, so it sorts after all non-negative ones.
        table.push_back({r.primitive, std::uint32_t(r.shape), std::uint32_t(r.instance), std::int32_t(i)});
    }
    table.push_back({0, 0, 0, -1});
    std::sort(table.begin(), table.end(),
              [](const emitter_lookup_t& a, const emitter_lookup_t& b) { return sort_key(a) < sort_key(b); });
    return table;
}

std::span<const emitter_lookup_t>::iterator find_emitter(std::span<const emitter_lookup_t> table,
                                                         std::uint32_t primitive, std::uint32_t shape,
                                                         std::uint32_t instance) noexcept
{
    // The emitter field is not part of sort_key, so its 0 does not affect the search.
    const emitter_lookup_t key{primitive, shape, instance, 0};
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const emitter_lookup_t& a, const emitter_lookup_t& b) {
                                         return sort_key(a) < sort_key(b);
                                     });
    // lower_bound gives the first entry not below the key; a differing key means no entry matches.
    if (it == table.end() || sort_key(*it) != sort_key(key))
        return table.end();
    return it;
}

} // namespace VORTA_NS
