#pragma once

// Replaces the global allocation functions of the test program that includes it and counts
// every allocation, so a test can show that a hot path allocates nothing. Include it in
// exactly one source file of a program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace test_support {

inline std::atomic<long>& heap_allocations()
{
    static std::atomic<long> count{0};
    return count;
}

} // namespace test_support

// Every replaced allocation function takes its memory from malloc or aligned_alloc, so
// free releases all of them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    ++test_support::heap_allocations();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a)
{
    ++test_support::heap_allocations();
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
