/*
 * Tests a bump allocator over 65536-byte blocks. Requests are placed in order in the current
 * 64-byte aligned block, padded only for alignment, and a request that no longer fits moves to
 * another block, while one larger than a block gets a dedicated block. reset keeps all blocks and
 * hands the regular ones out again in reverse order; clear releases them. Alignments 0, 3 and 128
 * are refused, and a zero-filled pool must behave like a constructed one.
 */
#include "sys/memory_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <stdexcept>

using namespace VORTA_NS;
using pool_t = sys::memory_pool<65536>;

namespace {

// Turns a pointer into an integer so alignment can be checked with %.
std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

} // namespace

TEST(memory_pool, bump_placement_and_alignment)
{
    pool_t pool;
    auto* a = static_cast<char*>(pool.allocate(24, 8));
    auto* b = static_cast<char*>(pool.allocate(24, 8));
    EXPECT_EQ(b - a, 24);
    EXPECT_EQ(addr(a) % 64, 0u) << "the first object starts a 64-byte aligned block";
    auto* c = static_cast<char*>(pool.allocate(32, 32));
    EXPECT_EQ(c - a, 64) << "offset 48 rounds up to 64 for 32-byte alignment";
    // c ends at 64 + 32 = 96, and alignment 1 adds no padding, so d follows directly.
    auto* d = static_cast<char*>(pool.allocate(1, 1));
    EXPECT_EQ(d - a, 96);
    EXPECT_EQ(pool.block_count(), 1u);
}

TEST(memory_pool, seventy_kilobyte_objects_use_two_blocks_reused_last_first)
{
    pool_t pool;
    std::vector<void*> first_round;
    // 65 × 1000 = 65000 fits in 65536 but 66000 does not, so 70 objects need two blocks and the
    // second block starts at object 65.
    for (int i = 0; i < 70; ++i)
        first_round.push_back(pool.allocate(1000, 8));
    ASSERT_EQ(pool.block_count(), 2u);
    char* block1 = static_cast<char*>(first_round[0]);
    char* block2 = static_cast<char*>(first_round[65]);
    EXPECT_EQ(static_cast<char*>(first_round[64]) - block1, 64000) << "65 objects fit the first block";
    EXPECT_NE(block1, block2);

    // reset keeps both blocks but leaves no current one; the next allocation picks up a kept
    // block.
    pool.reset();
    EXPECT_EQ(pool.current_block(), nullptr);
    // After the reset the second block is filled first, then the first one.
    std::vector<void*> second_round;
    // 130 objects fill both kept blocks with 65 each; only the 131st forces a third block.
    for (int i = 0; i < 130; ++i)
        second_round.push_back(pool.allocate(1000, 8));
    EXPECT_EQ(second_round[0], block2);
    EXPECT_EQ(second_round[64], block2 + 64000);
    EXPECT_EQ(second_round[65], block1);
    EXPECT_EQ(second_round[129], block1 + 64000);
    EXPECT_EQ(pool.block_count(), 2u) << "no new block until both are full";
    pool.allocate(1000, 8);
    EXPECT_EQ(pool.block_count(), 3u);
}

TEST(memory_pool, oversize_request_gets_its_own_block_and_is_reused_after_reset)
{
    pool_t pool;
    auto* small = static_cast<char*>(pool.allocate(100, 8));
    // 200000 exceeds the 65536 block size, so it gets a dedicated 64-byte aligned block.
    void* big = pool.allocate(200000, 32);
    EXPECT_EQ(addr(big) % 64, 0u);
    EXPECT_EQ(pool.large_block_count(), 1u);
    EXPECT_EQ(pool.regular_block_count(), 1u);
    // The current block is not given up for the oversize request.
    auto* next = static_cast<char*>(pool.allocate(8, 8));
    // The 100-byte object rounds up to 104 for 8-byte alignment, so the regular block is still
    // being bumped.
    EXPECT_EQ(next - small, 104);
    // The whole dedicated block is usable.
    std::memset(big, 0xab, 200000);

    pool.reset();
    EXPECT_EQ(pool.allocate(150000, 8), big) << "a free dedicated block large enough is reused";
    void* second_big = pool.allocate(150000, 8);
    EXPECT_NE(second_big, big) << "a dedicated block is not handed out twice before a reset";
    EXPECT_EQ(pool.large_block_count(), 2u);
}

TEST(memory_pool, exact_block_size_fits_a_regular_block)
{
    pool_t pool;
    // A request of exactly the block size with alignment 64 still fits a regular block and fills
    // it.
    void* a = pool.allocate(65536, 64);
    EXPECT_EQ(pool.regular_block_count(), 1u);
    EXPECT_EQ(pool.large_block_count(), 0u);
    void* b = pool.allocate(1, 1);
    EXPECT_NE(b, a);
    EXPECT_EQ(addr(b) % 64, 0u) << "a full block sends the next object to a fresh block";
    EXPECT_EQ(pool.regular_block_count(), 2u);
}

TEST(memory_pool, bad_alignment_is_rejected)
{
    pool_t pool;
    // 128 exceeds the 64-byte block alignment and 3 is not a power of two; both throw before any
    // block is made.
    EXPECT_THROW(pool.allocate(8, 128), std::invalid_argument);
    EXPECT_THROW(pool.allocate(8, 3), std::invalid_argument);
    EXPECT_EQ(pool.block_count(), 0u);
    pool.allocate(8, 8);
    EXPECT_THROW(pool.allocate(8, 3), std::invalid_argument) << "also while a block has room";
    EXPECT_THROW(pool.allocate(8, 0), std::invalid_argument);
    EXPECT_EQ(pool.block_count(), 1u);
}

TEST(memory_pool, fresh_and_zero_filled_pools_are_empty)
{
    pool_t pool;
    pool.reset();
    EXPECT_EQ(pool.block_count(), 0u);
    EXPECT_EQ(pool.current_block(), nullptr);
    EXPECT_NE(pool.allocate(16, 16), nullptr);
    // Unlike reset, clear releases the blocks, so the count goes back to 0.
    pool.clear();
    EXPECT_EQ(pool.block_count(), 0u);
    EXPECT_NE(pool.allocate(16, 16), nullptr);
    EXPECT_EQ(pool.block_count(), 1u);

    // The integrators zero a pool in place instead of constructing it.
    alignas(pool_t) unsigned char raw[sizeof(pool_t)] = {};
    auto* zeroed = reinterpret_cast<pool_t*>(raw);
    EXPECT_NE(zeroed->allocate(40, 8), nullptr);
    EXPECT_EQ(zeroed->block_count(), 1u);
    // No constructor ran on raw, but the allocation created a block, so the destructor is called
    // by hand.
    zeroed->~pool_t();
}

TEST(memory_pool, pool_allocator_backs_a_list)
{
    pool_t pool;
    {
        std::list<int, sys::pool_allocator<int>> values{sys::pool_allocator<int>(&pool)};
        for (int i = 0; i < 1000; ++i)
            values.push_back(i);
        EXPECT_EQ(values.size(), 1000u);
        EXPECT_EQ(values.back(), 999);
    }
    // Blocks stay with the pool after the list has been destroyed.
    EXPECT_GE(pool.block_count(), 1u);
    // Allocators over the same pool compare equal even for different value types, which std::list
    // needs when it rebinds the allocator to its node type.
    EXPECT_TRUE(sys::pool_allocator<int>(&pool) == sys::pool_allocator<double>(&pool));
}
