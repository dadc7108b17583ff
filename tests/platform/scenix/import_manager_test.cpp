// Starting and stopping the import machinery: a stop cancels the import that runs and
// waits for it; imports work again after a new start.

#include "scenix/import.h"
#include "scenix/object_factory.h"

#include "support/two_instance_gltf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;

class import_manager_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder);
        std::ofstream(model) << test_support::two_instance_gltf();
    }
    void TearDown() override { fs::remove_all(folder); }

    // A random suffix gives each test a folder of its own; SetUp writes pair.gltf into it and
    // TearDown removes it with all it holds.
    fs::path folder = fs::temp_directory_path() / ("import_manager_" + std::to_string(std::random_device{}()));
    fs::path model = folder / "pair.gltf";
};

TEST_F(import_manager_test, ImportWorksAfterAStopAndANewStart)
{
    std::uint64_t count = 0;
    EXPECT_TRUE(scenix::init_fbx_manager());
    EXPECT_TRUE(scenix::init_fbx_manager()) << "a second start changes nothing";
    EXPECT_TRUE(scenix::load_model(model, {}, count, {}));
    scenix::cleanup_fbx_manager();
    // Stopping twice must be as harmless as starting twice: either way the manager is reported
    // stopped afterwards.
    scenix::cleanup_fbx_manager();
    EXPECT_FALSE(scenix::fbx_manager_running());
    // Only this new start lets the final load_model succeed after the stops.
    EXPECT_TRUE(scenix::init_fbx_manager());
    EXPECT_TRUE(scenix::fbx_manager_running());
    EXPECT_TRUE(scenix::load_model(model, {}, count, {}));
}

TEST_F(import_manager_test, AStopCancelsTheRunningImportAndWaitsForIt)
{
    scenix::init_fbx_manager();
    std::promise<void> started;
    // first lets only the first progress call block, and slept records that its pause ran to the
    // end.
    std::atomic<bool> first{true}, slept{false};
    auto import = std::async(std::launch::async, [&] {
        std::uint64_t count = 0;
        return scenix::load_model(model, [&](float, const std::string&) {
            // exchange lets exactly one call set the promise, since a second set_value would
            // throw.
            if (first.exchange(false)) {
                started.set_value();
                // The 300 ms pause holds the import inside its callback while the main thread
                // calls cleanup_fbx_manager, so the stop meets a running import.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                slept = true;
            }
            // The callback never asks to cancel, so the cancellation must come from the stop.
            return true;
        }, count, {});
    });
    // Waiting for the first progress call ensures the import has begun before the stop is issued.
    started.get_future().wait();
    scenix::cleanup_fbx_manager();
    EXPECT_TRUE(slept) << "the stop waited for the import";
    // A bounded wait, so an import that the stop failed to end fails the test instead of hanging
    // it.
    ASSERT_EQ(import.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    try {
        import.get();
        ADD_FAILURE() << "the import went on";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cancelled"), std::string::npos) << e.what();
    }
    // Restarting leaves the manager running for the tests that follow in this process.
    scenix::init_fbx_manager();
}

} // namespace
