#pragma once

// Lock-free float accumulation for the path-guiding trees: many workers add into the same
// cells at once, and the cells stay plain floats so that the trees copy like values.

#include "vorta_ns.h"

#include <atomic>

namespace VORTA_NS::path_guiding {

// target += value as one compare-and-swap loop on the float.
inline void atomic_add(float& target, float value)
{
    std::atomic_ref<float> cell(target);
    float expected = cell.load(std::memory_order_relaxed);
    while (!cell.compare_exchange_weak(expected, expected + value, std::memory_order_relaxed)) {}
}

inline float atomic_load(const float& source)
{
    return std::atomic_ref<float>(const_cast<float&>(source)).load(std::memory_order_relaxed);
}

inline void atomic_store(float& target, float value)
{
    std::atomic_ref<float>(target).store(value, std::memory_order_relaxed);
}

} // namespace VORTA_NS::path_guiding
