#pragma once

// Heap blocks aligned to a power of two, with the distance to the raw heap block kept
// as a signed 32-bit integer in the 4 bytes just below the returned address. The
// program and both render-core builds share these two functions through the loader.

#include "render_api/export.h"

#include <cstddef>
#include <stdexcept>

namespace vorta::sys {

// At least `size` bytes at a multiple of `alignment` (a power of two); throws
// std::runtime_error "memory allocation failed" when the heap has no room or the
// request cannot be represented.
VORTA_API void* aligned_malloc(std::size_t size, std::size_t alignment);

// Frees a block of aligned_malloc; `p` is never null.
VORTA_API void aligned_free(void* p) noexcept;

template <class T, std::size_t Alignment = 64>
struct aligned_allocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = aligned_allocator<U, Alignment>;
    };

    aligned_allocator() noexcept = default;
    template <class U>
    aligned_allocator(const aligned_allocator<U, Alignment>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::runtime_error("memory allocation failed");
        return static_cast<T*>(aligned_malloc(n * sizeof(T), Alignment));
    }
    void deallocate(T* p, std::size_t) noexcept { aligned_free(p); }

    template <class U>
    friend bool operator==(const aligned_allocator&, const aligned_allocator<U, Alignment>&) noexcept { return true; }
};

} // namespace vorta::sys
