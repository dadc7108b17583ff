/*
 * Holds the slow paths of the pool. When the inline bump in allocate cannot fit a request, the
 * pool moves to a recycled or new 64 KiB block, or gives an oversize request a dedicated block,
 * chosen by best fit among those freed by reset. reset only moves blocks to the free lists; clear
 * returns them to the aligned heap.
 */
#include "sys/memory_pool.h"

#include "sys/aligned.h"

#include <algorithm>
#include <stdexcept>

namespace VORTA_NS::sys {

namespace {

constexpr std::size_t block_alignment = 64;

// Blocks are 64-byte aligned heap blocks; exhaustion raises the aligned heap's
// std::runtime_error "memory allocation failed".
void* obtain_block(std::size_t size) { return aligned_malloc(size, block_alignment); }

void release_block(void* p) noexcept { aligned_free(p); }

bool is_power_of_two(std::size_t x) { return x != 0 && (x & (x - 1)) == 0; }

} // namespace

template <std::size_t BlockSize>
void* memory_pool<BlockSize>::allocate_from_next_block(std::size_t size, std::size_t alignment)
{
    // The fast path in allocate passes only valid alignments, so every invalid one reaches this
    // check and throws.
    if (!is_power_of_two(alignment) || alignment > max_alignment)
        throw std::invalid_argument("memory_pool: alignment must be a power of two up to 64");
    // An oversize request leaves block and offset as they were, so later small requests go on
    // bumping in the current block.
    if (size > BlockSize)
        return allocate_large(size);

    void* next;
    if (!free_blocks.empty()) {
        next = free_blocks.back();
        free_blocks.pop_back();
    } else {
        blocks.reserve(blocks.size() + 1); // so that push_back below cannot throw
        next = obtain_block(BlockSize);
        blocks.push_back(next);
    }
    // The tail of the previous block stays unused until the next reset.
    block = next;
    capacity = BlockSize;
    // The request fits at offset 0 of a 64-byte aligned block for any allowed alignment.
    offset = size;
    return next;
}

template <std::size_t BlockSize>
void* memory_pool<BlockSize>::allocate_large(std::size_t size)
{
    // Reuse the smallest free dedicated block that is large enough.
    auto best = free_large_blocks.end();
    // Example: free sizes 100000, 70000 and 200000 with a request of 65537 pick 70000; among equal
    // sizes the first one found is kept.
    for (auto it = free_large_blocks.begin(); it != free_large_blocks.end(); ++it)
        if (it->size >= size && (best == free_large_blocks.end() || it->size < best->size))
            best = it;
    if (best != free_large_blocks.end()) {
        void* p = best->memory;
        free_large_blocks.erase(best);
        return p;
    }
    large_blocks.reserve(large_blocks.size() + 1);
    free_large_blocks.reserve(large_blocks.size() + 1); // reset() copies without growing
    void* p = obtain_block(size);
    large_blocks.push_back({p, size});
    return p;
}

template <std::size_t BlockSize>
void memory_pool<BlockSize>::reset()
{
    // Copying the whole lists also drops leftovers from the previous reset, so no block is listed
    // twice.
    free_blocks.assign(blocks.begin(), blocks.end());
    free_large_blocks.assign(large_blocks.begin(), large_blocks.end());
    // A capacity of 0 makes the fast path in allocate fail, so the next request takes a block from
    // free_blocks.
    capacity = 0;
    offset = 0;
    block = nullptr;
}

template <std::size_t BlockSize>
void memory_pool<BlockSize>::clear() noexcept
{
    for (void* p : blocks)
        release_block(p);
    for (const large_block& b : large_blocks)
        release_block(b.memory);
    // Swapping with empty vectors also releases their storage.
    std::vector<void*>().swap(free_blocks);
    std::vector<void*>().swap(blocks);
    std::vector<large_block>().swap(large_blocks);
    std::vector<large_block>().swap(free_large_blocks);
    block = nullptr;
    offset = 0;
    capacity = 0;
}

template class memory_pool<65536>;

} // namespace VORTA_NS::sys
