/*
 * Maps each index to the first index in the list whose position is exactly equal, so duplicated
 * vertices collapse onto one; vertices with a NaN coordinate keep their own index.
 */
#include "shapes/weld.h"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace VORTA_NS {

namespace {

// A position's bits with −0 folded onto +0: equal keys exactly when the coordinates
// compare equal as floats (NaN never enters the map).
struct position_key {
    std::uint32_t x, y, z;
    bool operator==(const position_key&) const = default;
};

// Folding −0 onto +0 lets the two weld, since they compare equal as floats but differ in their
// bits.
std::uint32_t float_key(float f) noexcept { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }

struct position_hash {
    std::size_t operator()(const position_key& k) const noexcept
    {
        std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ k.y) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ k.z) * 0x94D049BB133111EBull;
        return std::size_t(h ^ (h >> 32));
    }
};

} // namespace

void weld_indices(std::span<const std::uint32_t> indices, std::span<const scenix::math::vec3fa> positions,
                  std::vector<std::uint32_t>& welded)
{
    welded.clear();
    welded.reserve(indices.size());
    std::unordered_map<position_key, std::uint32_t, position_hash> first;
    first.reserve(indices.size());
    for (const std::uint32_t k : indices) {
        const auto& p = positions[k];
        // A NaN never equals itself, so such a vertex is never merged and stays out of the map.
        if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) {
            welded.push_back(k);
            continue;
        }
        // try_emplace keeps the first index stored for a position, so for indices [3, 7, 3] with
        // equal positions at 3 and 7 the result is [3, 3, 3].
        const auto [it, inserted] = first.try_emplace({float_key(p[0]), float_key(p[1]), float_key(p[2])}, k);
        welded.push_back(it->second);
    }
}

} // namespace VORTA_NS
