// Light queries allocate nothing on the heap once the thread's pool has its blocks: this
// program counts every global operator new.

#include "light_bvh_test_support.h"

#include "lights/light_sampler.h"

#include <gtest/gtest.h>

#include "support/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>


using namespace light_bvh_test;

TEST(LightSamplerAllocations, NoHeapAllocationPerQuery)
{
    const auto records = random_records(5000, 77);
    const auto sampler = make_light_sampler(records);
    sys::sample_pool pool;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-12, 12), u01(0, 1);

    // The counter sees allocations at all: building the sampler made some.
    ASSERT_GT(test_support::heap_allocations().load(), 0);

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
    const long before = test_support::thread_allocations();
    int valid = 0;
    for (int k = 0; k < 100000; ++k)
        valid += query(k);
    EXPECT_EQ(test_support::thread_allocations(), before);
    EXPECT_GT(valid, 50000);
}
