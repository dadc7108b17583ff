// Property maps and components are used from the GUI thread, the render thread and
// worker threads at once; these run the shared parts side by side (and under
// ThreadSanitizer in the thread-checked build).

#include "plexo/any_compare.h"
#include "plexo/any_map_io.h"
#include "plexo/value_reader.h"
#include "plexo/value_type.h"
#include "plexo/value_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using plexo::any_map;

struct tint_t {
    int v = 0;
};

plexo::value_type_t tint_type()
{
    return plexo::make_value_type<tint_t>(
        "test.tint", [](plexo::value_writer_t& w, const tint_t& t) { w.put(t.v); },
        [](plexo::value_reader_t& r) { return tint_t{r.get<int>()}; },
        [](const tint_t& a, const tint_t& b) { return a.v < b.v; });
}

TEST(Concurrency, MapsAreWrittenReadAndComparedWhileTypesComeAndGo)
{
    const any_map plain{{"gain", 1.5f}, {"name", plexo::ustring("gi renderer")}, {"v", std::vector<int>{1, 2}}};
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};

    // Registers and unregisters a type over and over.
    std::thread churn([&] {
        while (!stop) {
            plexo::register_value_type(tint_type());
            plexo::unregister_value_type(typeid(tint_t));
        }
    });

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                std::stringstream s;
                plexo::write(s, plain);
                any_map back;
                plexo::read(s, back);
                if (plexo::any_map_less(back, plain) || plexo::any_map_less(plain, back))
                    ++unexpected;
                // The registered type may or may not be there; either outcome is clean.
                try {
                    std::stringstream t;
                    plexo::write(t, any_map{{"t", tint_t{i}}});
                    (void)plexo::any_compare(tint_t{1}, tint_t{2});
                } catch (const std::runtime_error&) {
                }
            }
        });
    }
    for (auto& w : workers)
        w.join();
    stop = true;
    churn.join();
    EXPECT_EQ(unexpected, 0);
}

TEST(Concurrency, ReferencesMayBeTakenAndDroppedOnAnyThread)
{
    auto map = plexo::make_uany_map({{"k", 1}});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([map] {
            for (int i = 0; i < 10000; ++i) {
                plexo::iptr<plexo::i_uany_map_t> copy = map;
                auto unknown = plexo::iptr<plexo::i_unknown_t>::query(copy, plexo::iid_unknown);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Only the test's own reference is left: one more and one less give 2, then 1.
    EXPECT_EQ(map->add_ref(), 2);
    EXPECT_EQ(map->release(), 1);
}

} // namespace
