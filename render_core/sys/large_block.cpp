/*
 * Hands out 64-byte aligned blocks for small requests and 2 MiB aligned, 2 MiB rounded blocks with
 * huge page advice for large ones. Both come from std::aligned_alloc, so free_large can return
 * either with std::free.
 */
#include "sys/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace VORTA_NS::sys {

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

// Example: round_up(100, 64) = 163 / 64 * 64 = 128. The callers' size guards keep n + to - 1 from
// overflowing.
std::size_t round_up(std::size_t n, std::size_t to) noexcept { return (n + to - 1) / to * to; }

} // namespace

void* allocate_ordinary(std::size_t bytes) noexcept
{
    if (bytes > std::size_t(-1) - 64)
        return nullptr;
    return std::aligned_alloc(64, round_up(bytes == 0 ? 1 : bytes, 64));
}

void* allocate_large(std::size_t bytes) noexcept
{
    if (bytes < huge_page)
        return allocate_ordinary(bytes);
    if (bytes > std::size_t(-1) - huge_page)
        return nullptr;
    const std::size_t size = round_up(bytes, huge_page);
    void* block = std::aligned_alloc(huge_page, size);
    if (block)
        ::madvise(block, size, MADV_HUGEPAGE); // advice only: without it the block still works
    return block;
}

void free_large(void* block) noexcept { std::free(block); }

void advise_huge_pages(const void* block, std::size_t bytes) noexcept
{
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    // The start is rounded up and the end rounded down, so only whole pages are advised. Example:
    // a 3 MiB range starting 1 MiB past a boundary advises only the page from boundary + 2 MiB to
    // + 4 MiB.
    const std::uintptr_t begin = (first + huge_page - 1) / huge_page * huge_page;
    const std::uintptr_t end = (first + bytes) / huge_page * huge_page;
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace VORTA_NS::sys
