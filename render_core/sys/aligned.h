#pragma once

// 64-byte aligned heap blocks for the render core. The two functions live in the loader
// library so that blocks (render-buffer pixels among them) can be freed by any file.

#include "vorta_ns.h"

#include "render_api/aligned.h"

#include <cstddef>
#include <vector>

namespace VORTA_NS::sys {

using vorta::sys::aligned_allocator;
using vorta::sys::aligned_free;
using vorta::sys::aligned_malloc;

// The alignment of a record each worker writes for itself (its sampler state, its path):
// kept in an array with its neighbours' records, it then shares no cache line with them,
// nor the pair of lines the processor fetches together. Without it, workers writing their
// own records slow each other down as though they shared data.
inline constexpr std::size_t worker_record_alignment = 128;

template <class T>
using aligned_vector = std::vector<T, aligned_allocator<T, 64>>;

} // namespace VORTA_NS::sys
