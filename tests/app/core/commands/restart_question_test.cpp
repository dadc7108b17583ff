/*
 * Tests app::confirm_render_restart, which decides whether a command that restarts rendering may
 * run, given flags, a shared question state, the render stats and a question made of a clock and
 * an ask callback. The fixture sets the clock by hand, and its ask callback counts how often it
 * runs and moves the clock forward 3 s. The cases check that there is no question at 60 s of
 * rendering or less, and none without stats. They also check that a burst of steps shares one
 * answer, that flags 0x0101 keep later calls quiet, and that a nested call made while the question
 * is open is refused.
 */
#include "app/core/commands/restart_question.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace {

// Times are in nanoseconds, as rendered_for takes them: ms is 10^6 and s is 10^9.
constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t s = 1000 * ms;

// A clock the test moves and a question that counts how often it is shown.
class RestartQuestion : public ::testing::Test {
protected:
    bool confirm(int flags) { return app::confirm_render_restart(flags, state, stats, question); }
    void rendered_for(std::int64_t ns)
    {
        // A fresh stats object each time; until the first call stats stays null.
        stats = std::make_shared<vorta::render_stats_t>();
        stats->total_time = ns;
    }

    std::int64_t now = 1000 * s;
    int asked = 0;
    int answer = wxYES;
    app::restart_question_state_t state = app::initial_restart_question_state(now);
    std::shared_ptr<vorta::render_stats_t> stats;
    // Both lambdas capture this, so they see every later change the test makes to now and answer.
    app::restart_question_t question{[this] { return now; }, [this] {
                                         ++asked;
                                         now += 3 * s; // the user takes a while to answer
                                         return answer;
                                     }};
};

TEST_F(RestartQuestion, AsksOnlyBeyondOneMinuteOfRendering)
{
    rendered_for(60 * s);
    EXPECT_TRUE(confirm(0x21));
    // The limit is strict: 60 s of rendering runs the command without asking.
    EXPECT_EQ(asked, 0) << "exactly 60 s asks nothing";

    rendered_for(60 * s + 1);
    answer = wxNO;
    EXPECT_FALSE(confirm(0x21));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state.answer, wxNO);
    // The ask callback added 3 s, so state.time matches a clock read after the answer, not before.
    EXPECT_EQ(state.time, now) << "the decision's time is read after the box closed";
}

TEST_F(RestartQuestion, NoneBeforeTheFirstPass)
{
    EXPECT_TRUE(confirm(0x1223));
    EXPECT_EQ(asked, 0);
}

TEST_F(RestartQuestion, ADragOfThirtyStepsAsksOnceAndEveryStepTakesTheAnswer)
{
    for (const int reply : {wxNO, wxYES}) {
        rendered_for(120 * s);
        // Waiting 10 s keeps the previous round's answer from being reused, which is why the
        // second round asks again.
        now += 10 * s;
        asked = 0;
        answer = reply;
        int ran = 0;
        for (int step = 0; step < 30; ++step) {
            ran += confirm(0x21);
            now += 100 * ms;
        }
        EXPECT_EQ(asked, 1) << reply;
        EXPECT_EQ(ran, reply == wxYES ? 30 : 0) << reply;
    }
}

TEST_F(RestartQuestion, NoQuestionFlagSilencesTheNextSecond)
{
    rendered_for(120 * s);
    // Three calls 999 ms apart stay silent, but a 1 s gap after the last one brings the question
    // back.
    EXPECT_TRUE(confirm(0x0101));
    now += 999 * ms;
    EXPECT_TRUE(confirm(0x21));
    now += 999 * ms; // the window slides with every command
    EXPECT_TRUE(confirm(0x21));
    EXPECT_EQ(asked, 0);
    now += 1 * s;
    answer = wxNO;
    EXPECT_FALSE(confirm(0x21));
    EXPECT_EQ(asked, 1);
}

TEST_F(RestartQuestion, ASecondQuestionWhileOneShowsIsRefused)
{
    rendered_for(120 * s);
    bool inner = true;
    // The replacement ask calls confirm again before returning, which nests one question inside
    // another.
    question.ask = [&] {
        ++asked;
        now += 5 * s;
        inner = confirm(0x21);  // a command delivered by the box's own event loop
        return wxYES;
    };
    EXPECT_TRUE(confirm(0x21));
    EXPECT_FALSE(inner);
    EXPECT_EQ(asked, 1);
}

} // namespace
