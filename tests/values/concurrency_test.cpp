// The first save_any and load_any of the process run on eight threads at once; the
// registries are made once and every thread reads its values back (and, in the
// thread-checked build, without a data race).

#include "archive_test_support.h"
#include "sample_values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

namespace {

using namespace values_test;

TEST(Concurrency, FirstSavesAndLoadsOnEightThreadsAtOnce)
{
    constexpr int threads = 8;
    const std::vector<sample_t> all = samples();
    std::barrier start(threads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Half the threads load first, from an archive written without the registry.
            const bytes_t premade = byte_writer{}.preamble(0, 0).text("int").put<std::int32_t>(t).bytes;
            start.arrive_and_wait();
            try {
                if (t % 2 == 0 && boost::any_cast<std::int32_t>(load_value(premade)) != t)
                    ++wrong;
                for (const sample_t& s : all)
                    if (!any_equal(load_value(save_value(s.value)), s.back))
                        ++wrong;
            } catch (...) {
                ++wrong;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
