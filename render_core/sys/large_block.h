#pragma once

// Heap blocks for images of millions of pixels (films, film images, mip-chain scratch).
// Blocks of 2 MiB and more are 2 MiB aligned and offered to the kernel as transparent huge
// pages: the first touch of a 100 MB image then takes about fifty page faults instead of
// some twenty-five thousand, which on a loaded or virtualised machine is the difference
// between milliseconds and a second. Smaller blocks are 64-byte aligned.

#include "vorta_ns.h"

#include <cstddef>

namespace VORTA_NS::sys {

// A block of at least `bytes` (uninitialised); nullptr when the allocation fails.
void* allocate_large(std::size_t bytes) noexcept;
// The same in ordinary pages at any size, 64-byte aligned: for blocks that come and go
// while other threads wait, where a huge page fault on a fragmented machine can stall for
// milliseconds while the kernel compacts memory. Freed with free_large too.
void* allocate_ordinary(std::size_t bytes) noexcept;
// Frees a block of allocate_large; null is ignored.
void free_large(void* block) noexcept;

// Offers the whole 2 MiB pages inside [block, block + bytes) as huge pages, for a block
// from another allocator that is about to be written for the first time (pages already
// touched keep their size). Advice only: nothing changes for the caller when refused.
void advise_huge_pages(const void* block, std::size_t bytes) noexcept;

} // namespace VORTA_NS::sys
