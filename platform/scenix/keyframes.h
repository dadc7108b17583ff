#pragma once

// An animated parameter value: keys (time, value) in ascending time, read by linear
// interpolation and held constant before the first and after the last key. A parameter
// map holds either a plain value or keyframes of the same value type.

#include "scenix/matrix.h"
#include "scenix/vec.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace scenix {

template <class T>
struct keyframes_t {
    std::vector<std::pair<float, T>> keys;

    bool animated() const { return keys.size() > 1; }

    // Precondition: at least one key. Where several keys share a time the last of them
    // holds from that time on, so a value can change in a step (a camera scene begins
    // at its start even when no transition leads to it).
    T at(float time) const
    {
        const auto hi = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const auto& k) { return t < k.first; });
        if (hi == keys.begin())
            return hi->second;
        const auto lo = hi - 1;
        if (hi == keys.end() || lo->first == time)
            return lo->second;
        const float s = (time - lo->first) / (hi->first - lo->first);
        return blend(lo->second, hi->second, s);
    }

    friend bool operator==(const keyframes_t&, const keyframes_t&) = default;

private:
    static T blend(const T& a, const T& b, float s)
    {
        if constexpr (std::is_same_v<T, matrix_t>)
            return lerp(a, b, s);
        else if constexpr (std::is_arithmetic_v<T>)
            return T(a + (b - a) * s);
        else
            return a * (1.f - s) + b * s;
    }
};

} // namespace scenix
