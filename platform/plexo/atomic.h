#pragma once

#include <atomic>

namespace plexo {

// Reference counts change only through these two; both return the new value.
inline long atomic_increment(long& count) noexcept
{
    return std::atomic_ref<long>(count).fetch_add(1, std::memory_order_relaxed) + 1;
}

inline long atomic_decrement(long& count) noexcept
{
    return std::atomic_ref<long>(count).fetch_sub(1, std::memory_order_acq_rel) - 1;
}

} // namespace plexo
