#pragma once

// Scenes of emitters and a structural checker for the light BVH tests.

#include "lights/emitter_record.h"
#include "lights/light_bvh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace light_bvh_test {

using namespace VORTA_NS;
using simd::float4;

constexpr float pi = std::numbers::pi_v<float>;

inline float4 vec(float x, float y, float z) { return float4(x, y, z, 0); }

inline emitter_record_t point_light(const float4& p, float power)
{
    emitter_record_t r;
    r.kind = emitter_unoriented;
    r.bounds_min = r.bounds_max = p;
    r.axis = vec(0, 0, 1);
    r.theta_o = pi;
    r.theta_e = pi / 2;
    r.power = power;
    return r;
}

inline emitter_record_t triangle(const float4& p0, const float4& p1, const float4& p2, float power)
{
    const float4 n = simd::cross3(p1 - p0, p2 - p0);
    return make_surface_emitter(simd::min(simd::min(p0, p1), p2), simd::max(simd::max(p0, p1), p2), n, power, 0, 0,
                                p0, p1, p2);
}

inline emitter_record_t sphere(const float4& c, float r, float power)
{
    return make_surface_emitter(c - float4(r), c + float4(r), float4(), power, 0, 0, float4(), float4(), float4());
}

// A plane as the shape reports it: a thin box and the transform's (scaled) third column.
inline emitter_record_t plane(const float4& c, float half, const float4& scaled_normal, float power)
{
    const float4 ext = vec(half, half, 1e-6f);
    return make_surface_emitter(c - ext, c + ext, scaled_normal, power, 0, 0, float4(), float4(), float4());
}

enum class mix { all, points, facing };

// n emitters in [-10, 10]^3: triangles, point lights, spheres and planes (mix::all), only
// point lights and spheres (mix::points), or triangles and planes that all face `towards`
// plus point lights and spheres (mix::facing). Every record gets its own key
// (instance 1, shape i, primitive i).
inline std::vector<emitter_record_t> random_records(std::size_t n, unsigned seed, mix m = mix::all,
                                                    float4 towards = float4())
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-10, 10), small(-1, 1), power(0.1f, 10);
    std::vector<emitter_record_t> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float4 c = vec(pos(rng), pos(rng), pos(rng));
        const int kind = m == mix::points ? 1 + int(rng() % 2) : int(rng() % 4);
        emitter_record_t r;
        switch (kind) {
        case 0: {
            float4 p1 = c + vec(small(rng), small(rng), small(rng));
            float4 p2 = c + vec(small(rng), small(rng), small(rng));
            r = triangle(c, p1, p2, power(rng));
            if (m == mix::facing && simd::dot3(r.axis, towards - c) < 0)
                r = triangle(c, p2, p1, r.power);
            break;
        }
        case 1: r = point_light(c, power(rng)); break;
        case 2: r = sphere(c, 0.05f + 0.5f * std::abs(small(rng)), power(rng)); break;
        default: {
            float4 nrm = vec(small(rng), small(rng), small(rng) + 2.0f) * 3.0f;
            if (m == mix::facing && simd::dot3(nrm, towards - c) < 0)
                nrm = -nrm;
            r = plane(c, 0.5f, nrm, power(rng));
            break;
        }
        }
        r.instance = 1;
        r.shape = std::int32_t(i);
        r.primitive = std::uint32_t(i);
        out.push_back(r);
    }
    return out;
}

inline std::vector<emission_info_t> infos_of(const std::vector<emitter_record_t>& records)
{
    std::vector<emission_info_t> infos;
    for (const emitter_record_t& r : records)
        infos.push_back(make_emission_info(r));
    return infos;
}

inline float angle_between(const float4& a, const float4& b)
{
    const double ax = a.x(), ay = a.y(), az = a.z(), bx = b.x(), by = b.y(), bz = b.z();
    const double c = (ax * bx + ay * by + az * bz) / std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
    return float(std::acos(std::clamp(c, -1.0, 1.0)));
}

// Checks the structure of a built tree against its input:
// - every emitter sits in exactly one slot, empty lanes only follow used ones in a record;
// - each emitter's trail, followed from the root, reaches the leaf run that holds it, at the
//   recorded slot, and never records more steps than a trail can hold;
// - each node lane's box, power and cone hold everything below that child;
// - the root summary's power is the sum of all powers.
// Returns the deepest trail length seen.
inline int check_tree(const light_bvh_t& tree, const std::vector<unsigned>& slots,
                      const std::vector<emission_info_t>& infos)
{
    const std::size_t n = infos.size();
    EXPECT_EQ(slots.size() % 4, 0u);
    std::vector<int> seen(n, 0);
    for (std::size_t s = 0; s < slots.size(); ++s) {
        if (slots[s] == empty_lane) {
            continue;
        }
        if (s % 4 != 0) {
            EXPECT_NE(slots[s - 1], empty_lane) << "slot " << s << " follows an empty lane";
        }
        if (slots[s] < n) {
            ++seen[slots[s]];
        } else {
            ADD_FAILURE() << "slot " << s << " holds " << slots[s];
        }
    }
    for (std::size_t e = 0; e < n; ++e)
        EXPECT_EQ(seen[e], 1) << "emitter " << e;
    EXPECT_EQ(tree.trails.size(), n);

    int deepest = 1;
    for (std::size_t e = 0; e < n && e < tree.trails.size(); ++e) {
        const auto& [trail, slot] = tree.trails[e];
        EXPECT_LE(trail.length(), light_bvh_max_depth + 1) << "emitter " << e;
        deepest = std::max(deepest, trail.length());
        std::uint32_t ref = tree.root;
        int depth = 1;
        while (!is_leaf(ref) && depth < 64 && ref < tree.nodes.size()) {
            ref = tree.nodes[ref].child[trail.step(depth)];
            ++depth;
        }
        if (!is_leaf(ref)) {
            ADD_FAILURE() << "trail of emitter " << e << " ends at " << ref;
            continue;
        }
        EXPECT_EQ(depth, trail.length()) << "emitter " << e;
        const std::size_t s = 4 * std::size_t(leaf_first_group(ref)) + slot;
        EXPECT_LT(slot, 4 * leaf_group_count(ref)) << "emitter " << e;
        if (s < slots.size()) {
            EXPECT_EQ(slots[s], e) << "emitter " << e;
        } else {
            ADD_FAILURE() << "emitter " << e << " in slot " << s;
        }
    }

    // Emitters below every child reference, checked against the node lanes.
    std::vector<int> node_visits(tree.nodes.size(), 0);
    auto members = [&](auto& self, std::uint32_t ref) -> std::vector<std::uint32_t> {
        std::vector<std::uint32_t> out;
        if (is_leaf(ref)) {
            for (std::size_t s = 4 * std::size_t(leaf_first_group(ref)); s < 4 * std::size_t(leaf_first_group(ref) + leaf_group_count(ref)); ++s)
                if (s < slots.size() && slots[s] != empty_lane)
                    out.push_back(slots[s]);
            return out;
        }
        if (ref >= tree.nodes.size()) {
            ADD_FAILURE() << "node reference " << ref;
            return out;
        }
        ++node_visits[ref];
        const light_bvh_node_t& node = tree.nodes[ref];
        for (int i = 0; i < 4; ++i) {
            const std::vector<std::uint32_t> sub = self(self, node.child[i]);
            const emission_info_t lane = node.lane(i);
            double power = 0;
            for (std::uint32_t e : sub) {
                const emission_info_t& m = infos[e];
                power += m.power;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_LE(lane.bounds_min[k], m.bounds_min[k]) << "node " << ref << " lane " << i;
                    EXPECT_GE(lane.bounds_max[k], m.bounds_max[k]) << "node " << ref << " lane " << i;
                }
                if (lane.theta_o < pi - 1e-6f) {
                    EXPECT_LE(angle_between(lane.axis, m.axis) + m.theta_o, lane.theta_o + 2e-3f)
                        << "node " << ref << " lane " << i << " emitter " << e;
                }
                EXPECT_GE(lane.theta_e, m.theta_e);
            }
            EXPECT_NEAR(lane.power, power, 1e-4 * power + 1e-6) << "node " << ref << " lane " << i;
            if (sub.empty()) {
                EXPECT_EQ(lane.power, 0.0f);
            }
            out.insert(out.end(), sub.begin(), sub.end());
        }
        return out;
    };
    const std::vector<std::uint32_t> all = members(members, tree.root);
    EXPECT_EQ(all.size(), n);
    for (std::size_t k = 0; k < node_visits.size(); ++k)
        EXPECT_EQ(node_visits[k], 1) << "node " << k;

    double sum = 0;
    for (const emission_info_t& e : infos)
        sum += e.power;
    EXPECT_NEAR(tree.root_info.power, sum, 1e-4 * sum);
    return deepest;
}

} // namespace light_bvh_test
