/*
 * Tests observer_gate_t. run calls its body only while the gate is open and reports whether it
 * did. close blocks until a call in progress returns, after which each run is refused.
 */
#include "app/core/render/observer_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

TEST(ObserverGate, CloseWaitsForTheCallInProgressAndStopsLaterOnes)
{
    app::observer_gate_t gate;
    std::promise<void> entered;
    std::atomic<bool> call_finished{false};
    std::thread observer([&] {
        gate.run([&] {
            entered.set_value();
            std::this_thread::sleep_for(200ms);
            call_finished = true;
        });
    });
    // The promise ensures the body has started before close is called.
    entered.get_future().wait();
    gate.close();
    // Had close() not waited, the call would still be sleeping here.
    EXPECT_TRUE(call_finished);
    observer.join();

    bool ran = false;
    EXPECT_FALSE(gate.run([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(gate.is_closed());
}

TEST(ObserverGate, AnOpenGateRunsEveryCall)
{
    app::observer_gate_t gate;
    int calls = 0;
    EXPECT_TRUE(gate.run([&] { ++calls; }));
    EXPECT_TRUE(gate.run([&] { ++calls; }));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(gate.is_closed());
}
