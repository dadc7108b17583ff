// Light queries allocate nothing on the heap once the thread's pool has its blocks: this
// program counts every global operator new.

#include "light_bvh_test_support.h"

#include "lights/light_sampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t a)
{
    ++g_allocations;
    if (void* p = std::aligned_alloc(std::size_t(a), (size + std::size_t(a) - 1) / std::size_t(a) * std::size_t(a)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace light_bvh_test;

TEST(LightSamplerAllocations, NoHeapAllocationPerQuery)
{
    const auto records = random_records(5000, 77);
    const auto sampler = make_light_sampler(records);
    sys::sample_pool pool;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-12, 12), u01(0, 1);

    // The counter sees allocations at all: building the sampler made some.
    ASSERT_GT(g_allocations.load(), 0);

    auto query = [&](int k) {
        const float4 p = vec(pos(rng), pos(rng), pos(rng)), n = vec(0, 0, 1);
        std::int32_t index = 0;
        float prob = 0;
        bool valid = false;
        sampler->sample(pool, p, n, u01(rng), k % 3, 0.1f, index, prob, valid);
        float q = 0;
        sampler->pdf(pool, p, n, k % 3, 0.1f, valid ? index : int(k % records.size()), q);
        pool.reset();
        return valid;
    };
    query(0);  // the pool takes its first block
    const long before = g_allocations.load();
    int valid = 0;
    for (int k = 0; k < 100000; ++k)
        valid += query(k);
    EXPECT_EQ(g_allocations.load(), before);
    EXPECT_GT(valid, 50000);
}
