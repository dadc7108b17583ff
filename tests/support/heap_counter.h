#pragma once

// Replaces the global allocation functions of the test program that includes it and counts
// every allocation, so a test can show that a hot path allocates nothing, and keeps the
// largest single request, so a test can show that damaged input asks for no huge buffer.
// Include it in exactly one source file of a program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace test_support {

inline std::atomic<long>& heap_allocations()
{
    static std::atomic<long> count{0};
    return count;
}

// Allocations made by the calling thread: what a single-threaded hot path is judged by,
// unaffected by oneTBB workers of an earlier parallel build waking up or retiring.
inline long& thread_allocations()
{
    thread_local long count = 0;
    return count;
}

inline std::atomic<std::size_t>& largest_allocation()
{
    static std::atomic<std::size_t> largest{0};
    return largest;
}

inline void note_allocation(std::size_t n)
{
    ++heap_allocations();
    ++thread_allocations();
    std::size_t seen = largest_allocation().load();
    while (n > seen && !largest_allocation().compare_exchange_weak(seen, n)) {
    }
}

} // namespace test_support

// Every replaced allocation function takes its memory from malloc or aligned_alloc, so
// free releases all of them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    test_support::note_allocation(n);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a)
{
    test_support::note_allocation(n);
    const std::size_t alignment = std::size_t(a);
    if (void* p = std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
