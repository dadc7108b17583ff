#pragma once

// 64-byte aligned heap blocks for the render core. The two functions live in the loader
// library so that blocks (render-buffer pixels among them) can be freed by any file.

#include "vorta_ns.h"

#include "render_api/aligned.h"

#include <vector>

namespace VORTA_NS::sys {

using vorta::sys::aligned_allocator;
using vorta::sys::aligned_free;
using vorta::sys::aligned_malloc;

template <class T>
using aligned_vector = std::vector<T, aligned_allocator<T, 64>>;

} // namespace VORTA_NS::sys
