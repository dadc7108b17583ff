/*
 * Tests sys::aligned_malloc, sys::aligned_free and the aligned allocator and vector. Each block
 * from aligned_malloc stores, in the 4 bytes just before the returned address, its distance back
 * to the raw allocation, which the helper reads. Requests that would wrap or cannot be met throw
 * std::runtime_error instead of returning null.
 */
#include "sys/aligned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

using namespace VORTA_NS;

namespace {

std::int32_t stored_distance(void* p)
{
    std::int32_t d;
    // The distance is an int32 stored just before the block; memcpy reads it without an unaligned
    // access.
    std::memcpy(&d, static_cast<std::uint8_t*>(p) - 4, 4);
    return d;
}

TEST(AlignedMalloc, AddressesAreAlignedAndTheDistanceIsStored)
{
    for (std::size_t alignment : {4u, 16u, 64u, 4096u})
        for (std::size_t size : {0u, 1u, 63u, 64u, 1000u}) {
            void* p = sys::aligned_malloc(size, alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment << " " << size;
            const std::int32_t d = stored_distance(p);
            // The smallest multiple of the alignment strictly above raw + 4.
            EXPECT_GE(d, 5) << alignment;
            EXPECT_LE(std::size_t(d), alignment + 4) << alignment;
            std::memset(p, 0xab, size); // the whole block is usable
            sys::aligned_free(p);
        }
}

TEST(AlignedMalloc, HugeRequestsThrowInsteadOfWrapping)
{
    const std::size_t huge[] = {
        std::numeric_limits<std::size_t>::max(),
        std::numeric_limits<std::size_t>::max() - 64,      // size + alignment + 4 would wrap
        std::numeric_limits<std::size_t>::max() / 2,       // the heap cannot give it
    };
    for (std::size_t size : huge) {
        try {
            sys::aligned_malloc(size, 64);
            FAIL() << size;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "memory allocation failed");
        }
    }
    // An alignment of 2^40 would need a distance that does not fit the stored int32.
    EXPECT_THROW(sys::aligned_malloc(16, std::size_t(1) << 40), std::runtime_error) << "distance must fit 32 bits";
}

TEST(AlignedAllocator, VectorsAreAlignedAndOverflowThrows)
{
    sys::aligned_vector<float> v(1000, 1.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % 64, 0u);
    // Growing reallocates, and the new storage must also be 64-aligned, with old and new elements
    // in place.
    v.resize(100000, 2.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % 64, 0u);
    EXPECT_EQ(v[999], 1.0f);
    EXPECT_EQ(v[99999], 2.0f);
    sys::aligned_allocator<double, 64> a;
    // Four times max/4 bytes of double overflows size_t, so allocate must throw rather than wrap.
    EXPECT_THROW(a.allocate(std::numeric_limits<std::size_t>::max() / 4), std::runtime_error);
}

} // namespace
