// The renderer lock held for a scope: given back exactly once, by the owner's unlock or,
// when the scope is left by an exception, without resume.

#include "app/core/render/renderer_lock.h"

#include "support/recording_renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using log_t = std::vector<std::string>;

TEST(RendererLock, AnExceptionBetweenLockAndUnlockGivesTheLockBackWithoutResume)
{
    // recording_renderer logs each lock and unlock call in own_log and counts held locks.
    test_support::recording_renderer renderer;
    // Paused beforehand, so the check below can tell whether leaving by exception resumed it.
    renderer.paused = true;
    EXPECT_THROW(
        {
            app::renderer_lock_t lock(&renderer);
            throw std::out_of_range("scene index");
        },
        std::out_of_range);
    // The log ends in a plain "unlock" with no resume, and the lock count returns to zero.
    EXPECT_EQ(renderer.own_log, (log_t{"lock", "unlock"}));
    EXPECT_EQ(renderer.locks, 0);
    EXPECT_TRUE(renderer.paused) << "a paused renderer stays paused";
}

TEST(RendererLock, TheOwnersUnlockIsTheOnlyOneEvenWhenItThrows)
{
    struct row_t {
        const char* name;
        bool throws;
    } rows[] = {{"returns", false}, {"throws", true}};
    for (const row_t& row : rows) {
        test_support::recording_renderer renderer;
        int calls = 0;
        try {
            app::renderer_lock_t lock(&renderer);
            // The owner's callback does the unlock itself. Afterwards the lock no longer counts as
            // held, even when the callback throws, so the destructor adds no second unlock.
            lock.unlock_with([&] {
                ++calls;
                // The true flag shows in the log as "unlock resume".
                renderer.unlock({}, true);
                if (row.throws)
                    throw std::runtime_error("preprocessing failed");
            });
            EXPECT_FALSE(lock.held()) << row.name;
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(calls, 1) << row.name;
        EXPECT_EQ(renderer.own_log, (log_t{"lock", "unlock resume"})) << row.name;
    }
}

TEST(RendererLock, AKeptLockIsNeverGivenBackAndNoRendererHoldsNothing)
{
    test_support::recording_renderer renderer;
    {
        app::renderer_lock_t lock(&renderer);
        // After keep the destructor gives nothing back, so the log holds only the lock.
        lock.keep();
    }
    EXPECT_EQ(renderer.own_log, (log_t{"lock"})) << "the renderer went with its document";
    // A lock on no renderer is not held, and unlock on it is a harmless call.
    app::renderer_lock_t none(nullptr);
    EXPECT_FALSE(none.held());
    none.unlock(true);
}

} // namespace
