#include "app/core/edit/edit_gesture.h"

#include "scenix/interning.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using scenix::map_ptr;

map_ptr state(float fov) { return scenix::intern_map({{plexo::ustring("_fov_"), boost::any(fov)}}); }

// The edited object and an undo stack, as the main window keeps them; execute can be made
// to decline (the long-render question answered No).
struct fake_document_t : app::gesture_target_t {
    map_ptr current = state(30.0f);
    std::vector<std::pair<map_ptr, map_ptr>> undo_stack;
    int executes = 0;
    int refuse_from_execute = 1 << 30; // the n-th execute (1-based) and later ones decline

    bool execute(const map_ptr& from, const map_ptr& to) override
    {
        if (++executes >= refuse_from_execute)
            return false;
        EXPECT_EQ(from, current) << "a command must start from what the document holds";
        current = to;
        return true;
    }
    void record(const map_ptr& from, const map_ptr& to) override { undo_stack.emplace_back(from, to); }
    bool execute_and_record(const map_ptr& from, const map_ptr& to) override
    {
        if (!execute(from, to))
            return false;
        record(from, to);
        return true;
    }
    void undo()
    {
        ASSERT_FALSE(undo_stack.empty());
        current = undo_stack.back().first;
        undo_stack.pop_back();
    }

    bool step(app::edit_gesture_t& gesture, float fov, bool final)
    {
        return app::run_step(gesture, *this, current, state(fov), final);
    }
};

TEST(EditGesture, DragIsAppliedLiveAndRecordedOnceFromItsStart)
{
    fake_document_t doc;
    const map_ptr start = doc.current;
    app::edit_gesture_t gesture;
    EXPECT_TRUE(doc.step(gesture, 40, false));
    EXPECT_TRUE(doc.undo_stack.empty()) << "the first live step records nothing";
    EXPECT_TRUE(doc.step(gesture, 50, false));
    EXPECT_TRUE(doc.step(gesture, 60, false));
    EXPECT_TRUE(doc.step(gesture, 60, true));
    EXPECT_EQ(doc.executes, 3);
    ASSERT_EQ(doc.undo_stack.size(), 1u);
    EXPECT_EQ(doc.undo_stack[0].first, start);
    EXPECT_EQ(doc.current, state(60));
    doc.undo();
    EXPECT_EQ(doc.current, start) << "one undo restores the very object from before the drag";

    // The next gesture starts from the document as it is now.
    EXPECT_TRUE(doc.step(gesture, 70, false));
    EXPECT_TRUE(doc.step(gesture, 70, true));
    ASSERT_EQ(doc.undo_stack.size(), 1u);
    EXPECT_EQ(doc.undo_stack[0].first, start);
}

TEST(EditGesture, RefusedStepEndsTheGestureAndKeepsWhatWasApplied)
{
    struct case_t {
        int refuse_from; // the execute that declines first
        std::size_t recorded;
    };
    for (const case_t c : {case_t{1, 0}, case_t{3, 1}}) {
        SCOPED_TRACE(c.refuse_from);
        fake_document_t doc;
        doc.refuse_from_execute = c.refuse_from;
        const map_ptr start = doc.current;
        app::edit_gesture_t gesture;
        bool answer = true;
        for (float fov : {40.0f, 50.0f, 60.0f})
            if (answer)
                answer = doc.step(gesture, fov, false);
        EXPECT_FALSE(answer);
        EXPECT_FALSE(gesture.dragging());
        ASSERT_EQ(doc.undo_stack.size(), c.recorded);
        if (c.recorded) {
            // Steps 40 and 50 ran: they are one undo step; 60 never happened.
            EXPECT_EQ(doc.current, state(50));
            EXPECT_EQ(doc.undo_stack[0].second, state(50));
            doc.undo();
        }
        EXPECT_EQ(doc.current, start);
    }
}

TEST(EditGesture, LoneFinalStepComparesWithTheDocument)
{
    fake_document_t doc;
    app::edit_gesture_t gesture;
    // An earlier gesture leaves its start behind; a lone final must not jump back to it.
    doc.step(gesture, 40, false);
    doc.step(gesture, 40, true);
    const std::size_t before = doc.undo_stack.size();
    const int executes = doc.executes;
    EXPECT_TRUE(doc.step(gesture, 40, true));
    EXPECT_EQ(doc.undo_stack.size(), before) << "an unchanged lone final records nothing";
    EXPECT_EQ(doc.executes, executes);

    // A lone final that changes the value is one executed and recorded command.
    EXPECT_TRUE(doc.step(gesture, 90, true));
    ASSERT_EQ(doc.undo_stack.size(), before + 1);
    EXPECT_EQ(doc.undo_stack.back(), std::make_pair(state(40), state(90)));
    EXPECT_EQ(doc.current, state(90));

    // ... and it can be declined like any other command.
    doc.refuse_from_execute = doc.executes + 1;
    EXPECT_FALSE(doc.step(gesture, 95, true));
    EXPECT_EQ(doc.current, state(90));
    EXPECT_EQ(doc.undo_stack.size(), before + 1);
}

TEST(EditGesture, DragBackToItsStartRecordsNothing)
{
    fake_document_t doc;
    const map_ptr start = doc.current;
    app::edit_gesture_t gesture;
    doc.step(gesture, 40, false);
    doc.step(gesture, 30, false);
    EXPECT_TRUE(doc.step(gesture, 30, true));
    EXPECT_TRUE(doc.undo_stack.empty());
    EXPECT_EQ(doc.current, start);
}

TEST(EditGesture, FinalThatDiffersFromTheLastLiveStepIsApplied)
{
    fake_document_t doc;
    const map_ptr start = doc.current;
    app::edit_gesture_t gesture;
    doc.step(gesture, 40, false);
    EXPECT_TRUE(doc.step(gesture, 45, true));
    EXPECT_EQ(doc.current, state(45));
    ASSERT_EQ(doc.undo_stack.size(), 1u);
    EXPECT_EQ(doc.undo_stack[0], std::make_pair(start, state(45)));
}

} // namespace
