#pragma once

// Per-sample scratch memory of a render worker: a bump allocator over 64 KiB blocks.
// Everything a path sample needs briefly (BSDFs, phase functions, medium-state lists,
// traversal lists) is placed here and dropped together by reset(). Blocks are recycled
// across resets and go back to the heap only when the pool is destroyed, so a pool that
// has grown to a sample's working size makes no further heap allocations.
//
// A zero-filled pool is a valid empty pool. One pool belongs to one thread at a time.

#include "vorta_ns.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VORTA_NS::sys {

template <std::size_t BlockSize>
class memory_pool {
public:
    static constexpr std::size_t block_size = BlockSize;
    static constexpr std::size_t max_alignment = 64;

    memory_pool() = default;
    memory_pool(const memory_pool&) = delete;
    memory_pool& operator=(const memory_pool&) = delete;
    ~memory_pool() { clear(); }

    // size bytes aligned to `alignment` (a power of two, at most 64). Requests larger than
    // a block get a dedicated block of their own, kept for reuse like the others.
    void* allocate(std::size_t size, std::size_t alignment)
    {
        const std::size_t start = (offset + (alignment - 1)) & ~(alignment - 1);
        const std::size_t end = start + size;
        if (end <= capacity && alignment - 1 < max_alignment && (alignment & (alignment - 1)) == 0) {
            offset = end;
            return static_cast<std::byte*>(block) + start;
        }
        return allocate_from_next_block(size, alignment);
    }

    // Every block becomes free for reuse, the most recently obtained first; nothing is
    // released to the heap.
    void reset();

    // Frees every block and empties the pool (also done by the destructor).
    void clear() noexcept;

    // Blocks obtained from the heap so far (regular and dedicated ones).
    std::size_t block_count() const noexcept { return blocks.size() + large_blocks.size(); }
    std::size_t regular_block_count() const noexcept { return blocks.size(); }
    std::size_t large_block_count() const noexcept { return large_blocks.size(); }
    // The block allocations currently come from, null when there is none.
    const void* current_block() const noexcept { return block; }

private:
    struct large_block {
        void* memory;
        std::size_t size;
    };

    void* allocate_from_next_block(std::size_t size, std::size_t alignment);
    void* allocate_large(std::size_t size);

    // Field order matters to callers that zero-fill a pool in place.
    void* block = nullptr;                      // current block
    std::uint64_t offset = 0;                   // first free byte in `block`
    std::uint64_t capacity = 0;                 // BlockSize while a block is current, 0 after a reset
    std::vector<void*> free_blocks;             // ready for reuse, taken from the end
    std::vector<void*> blocks;                  // every regular block, in the order obtained
    std::vector<large_block> large_blocks;      // dedicated blocks of oversize requests
    std::vector<large_block> free_large_blocks; // dedicated blocks ready for reuse
};

extern template class memory_pool<65536>;

using sample_pool = memory_pool<65536>;

// Standard allocator over a pool, for containers whose nodes live for one sample.
// deallocate does nothing: the memory comes back with the pool's reset.
template <class T, std::size_t BlockSize = 65536>
class pool_allocator {
public:
    using value_type = T;

    explicit pool_allocator(memory_pool<BlockSize>* pool) noexcept : m_pool(pool) {}
    template <class U>
    pool_allocator(const pool_allocator<U, BlockSize>& other) noexcept : m_pool(other.pool())
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(m_pool->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) noexcept {}

    memory_pool<BlockSize>* pool() const noexcept { return m_pool; }

    template <class U>
    struct rebind {
        using other = pool_allocator<U, BlockSize>;
    };

    template <class U>
    friend bool operator==(const pool_allocator& a, const pool_allocator<U, BlockSize>& b) noexcept
    {
        return a.pool() == b.pool();
    }

private:
    memory_pool<BlockSize>* m_pool;
};

} // namespace VORTA_NS::sys
