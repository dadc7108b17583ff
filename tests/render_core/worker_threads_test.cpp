// Finishing the threading library's workers before the build can be unloaded: it joins
// them when nothing else holds the scheduler, and refuses (at once) while something does.

#include "sys/worker_threads.h"

#include <gtest/gtest.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <thread>

namespace {

using namespace VORTA_NS;

std::size_t thread_count()
{
    return std::size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                     std::filesystem::directory_iterator()));
}

// A loop that waits (up to a few seconds) until a worker thread has taken part in it.
void parallel_work()
{
    std::atomic<bool> worker_joined{tbb::this_task_arena::max_concurrency() < 2};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    tbb::parallel_for(tbb::blocked_range<int>(0, 64, 1), [&](const tbb::blocked_range<int>&) {
        if (tbb::this_task_arena::current_thread_index() > 0)
            worker_joined = true;
        while (!worker_joined && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
    }, tbb::simple_partitioner());
}

TEST(WorkerThreads, FinishesTheWorkersWhenNothingElseHoldsTheScheduler)
{
    if (tbb::this_task_arena::max_concurrency() < 2)
        GTEST_SKIP() << "no worker threads on one core";
    for (int round = 0; round < 2; ++round) { // the next loop makes the workers again
        parallel_work();
        EXPECT_GT(thread_count(), 1u) << round;
        EXPECT_TRUE(sys::finish_worker_threads()) << round;
        EXPECT_EQ(thread_count(), 1u) << "every worker has ended, round " << round;
    }
}

TEST(WorkerThreads, RefusesWhileAnotherThreadHoldsTheScheduler)
{
    std::promise<void> leave;
    std::promise<void> worked;
    std::thread other([&] {
        parallel_work(); // this thread now holds the scheduler until it ends
        worked.set_value();
        leave.get_future().wait();
    });
    worked.get_future().wait();
    parallel_work();
    EXPECT_FALSE(sys::finish_worker_threads());
    leave.set_value();
    other.join();
    EXPECT_TRUE(sys::finish_worker_threads());
}

TEST(WorkerThreads, RefusesWhileAnArenaLivesAndInsideParallelWork)
{
    {
        tbb::task_arena arena(2);
        arena.initialize();
        EXPECT_FALSE(sys::finish_worker_threads());
    }
    std::atomic<int> refused{0};
    tbb::parallel_for(0, 4, [&](int) { refused += !sys::finish_worker_threads(); });
    EXPECT_EQ(refused.load(), 4);
    EXPECT_TRUE(sys::finish_worker_threads());
}

} // namespace
