/*
 * Tests command::run_commands. Forward, it executes children in order; backward, it undoes them in
 * reverse. When a child fails, the tests expect the children already run to be put back and the
 * first exception to reach the caller. counting_command_t makes each step visible as a counter
 * change and a log entry. composite_t wraps run_commands as one command so it can go through the
 * manager's stacks.
 */
#include "command_recorder.h"

#include "undo/run_commands.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace undo_test;
using command::direction_t;
using command::i_command_t;
using plexo::iptr;
using command_ptr = iptr<i_command_t>;
using context_ptr = iptr<plexo::i_context_t>;

// A child that counts: execute adds one to its counter, undo takes one away; the armed
// call throws before changing anything.
class counting_command_t final : public command::command_t {
public:
    // Counter and log are references owned by three_children_t, so they must outlive the child.
    counting_command_t(int& counter, log_t& log, std::string name) : m_counter(counter), m_log(log), m_name(std::move(name)) {}
    void execute(const iptr<command::i_command_manager_t>&, const context_ptr&) override
    {
        // Logs before the throw check, so a failing child shows its entry but leaves its counter
        // unchanged.
        m_log.push_back(m_name + "+");
        if (fail_execute)
            throw std::runtime_error(m_name + " execute");
        ++m_counter;
    }
    void undo(const iptr<command::i_command_manager_t>&, const context_ptr&) override
    {
        m_log.push_back(m_name + "-");
        if (fail_undo)
            throw std::runtime_error(m_name + " undo");
        --m_counter;
    }
    bool fail_execute = false, fail_undo = false;

private:
    int& m_counter;
    log_t& m_log;
    std::string m_name;
};

// The composite the program builds: its children run through run_commands.
class composite_t final : public command::command_t {
public:
    // The children are shared with the test's three_children_t, so the test can arm them after
    // building the composite.
    explicit composite_t(std::vector<command_ptr> children) : m_children(std::move(children)) {}
    void execute(const iptr<command::i_command_manager_t>& m, const context_ptr& c) override
    {
        command::run_commands(m_children, direction_t::forward, m, c);
    }
    void undo(const iptr<command::i_command_manager_t>& m, const context_ptr& c) override
    {
        command::run_commands(m_children, direction_t::backward, m, c);
    }

private:
    std::vector<command_ptr> m_children;
};

// Children named "1" to "3" over counters that start at zero. child(i) takes a zero-based index
// while the names are one-based.
struct three_children_t {
    std::array<int, 3> counters{};
    log_t log;
    std::vector<command_ptr> children;
    three_children_t()
    {
        for (int i = 0; i < 3; ++i)
            children.emplace_back(new counting_command_t(counters[i], log, std::to_string(i + 1)));
    }
    counting_command_t& child(int i) { return *static_cast<counting_command_t*>(children[i].get()); }
};

struct rollback_case_t {
    direction_t direction;
    // Matches the child's name. The test turns it into the index failing - 1.
    int failing; // 1, 2 or 3
    log_t expected;
};

class Rollback : public testing::TestWithParam<rollback_case_t> {};

TEST_P(Rollback, CountersEndWhereTheyStartedAndTheExceptionReachesTheCaller)
{
    const auto& c = GetParam();
    three_children_t t;
    // A backward run undoes, so the counters are first raised to 1, 1, 1. start is read
    // afterwards, so the check is that the failing run leaves them at 1.
    if (c.direction == direction_t::backward)
        command::run_commands(t.children, direction_t::forward, {}, {});
    const auto start = t.counters;
    t.log.clear();
    auto& failing = t.child(c.failing - 1);
    (c.direction == direction_t::forward ? failing.fail_execute : failing.fail_undo) = true;
    try {
        command::run_commands(t.children, c.direction, {}, {});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message names the failing child, for example "2 execute" for a forward run failing
        // at child 2.
        EXPECT_EQ(std::string(e.what()), std::to_string(c.failing) + (c.direction == direction_t::forward ? " execute" : " undo"));
    }
    EXPECT_EQ(t.counters, start);
    EXPECT_EQ(t.log, c.expected);
}

// Example, forward failing at 2: child 1 logs "1+", child 2 logs "2+" and throws before counting,
// then only child 1 is undone. The failing child is never put back because it changed nothing.
// Backward failing at 2: child 3 is undone, child 2 throws, and child 3 is executed again.
INSTANTIATE_TEST_SUITE_P(Children, Rollback,
                         testing::Values(rollback_case_t{direction_t::forward, 1, {"1+"}},
                                         rollback_case_t{direction_t::forward, 2, {"1+", "2+", "1-"}},
                                         rollback_case_t{direction_t::forward, 3, {"1+", "2+", "3+", "2-", "1-"}},
                                         rollback_case_t{direction_t::backward, 3, {"3-"}},
                                         rollback_case_t{direction_t::backward, 2, {"3-", "2-", "3+"}},
                                         rollback_case_t{direction_t::backward, 1, {"3-", "2-", "1-", "2+", "3+"}}),
                         [](const testing::TestParamInfo<rollback_case_t>& info) {
                             return std::string(info.param.direction == direction_t::forward ? "forward" : "backward") + "_fails_at_" +
                                    std::to_string(info.param.failing);
                         });

TEST(Children, RunInOrderForwardAndInReverseBackward)
{
    three_children_t t;
    command::run_commands(t.children, direction_t::forward, {}, {});
    EXPECT_EQ(t.counters, (std::array<int, 3>{1, 1, 1}));
    command::run_commands(t.children, direction_t::backward, {}, {});
    EXPECT_EQ(t.counters, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(t.log, (log_t{"1+", "2+", "3+", "3-", "2-", "1-"}));
}

// Child 3's execute fails and child 2's undo fails during the put-back. Child 1 is still undone,
// and child 2 stays counted, giving {0, 1, 0}. The caller gets child 3's exception, not child 2's.
TEST(Children, AFailureWhilePuttingBackKeepsTheFirstExceptionAndPutsBackTheRest)
{
    three_children_t t;
    t.child(2).fail_execute = true;
    t.child(1).fail_undo = true;
    try {
        command::run_commands(t.children, direction_t::forward, {}, {});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "3 execute");
    }
    EXPECT_EQ(t.counters, (std::array<int, 3>{0, 1, 0}));
    EXPECT_EQ(t.log, (log_t{"1+", "2+", "3+", "2-", "1-"}));
}

// For each failing child, the composite's rollback and the manager together leave nothing changed.
// A failed execute_and_record records nothing. A failed undo keeps the composite on the undo stack
// with counters at 1. A failed redo keeps it on the redo stack with counters at 0.
TEST(Children, AFailedCompositeThroughTheManagerIsNeitherRecordedNorMoved)
{
    for (int failing = 0; failing < 3; ++failing) {
        three_children_t t;
        const auto manager = make_manager();
        const command_ptr composite(new composite_t(t.children));
        // failing is zero-based here, unlike rollback_case_t.
        t.child(failing).fail_execute = true;
        EXPECT_THROW(manager->execute_and_record(composite, {}), std::runtime_error);
        EXPECT_EQ(manager->peek_undo(), nullptr);
        EXPECT_EQ(t.counters, (std::array<int, 3>{0, 0, 0}));

        t.child(failing).fail_execute = false;
        manager->execute_and_record(composite, {});
        t.child(failing).fail_undo = true;
        EXPECT_THROW(manager->undo(), std::runtime_error);
        EXPECT_EQ(manager->peek_undo(), composite);
        EXPECT_EQ(manager->peek_redo(), nullptr);
        EXPECT_EQ(t.counters, (std::array<int, 3>{1, 1, 1}));

        t.child(failing).fail_undo = false;
        manager->undo();
        t.child(failing).fail_execute = true;
        EXPECT_THROW(manager->redo(), std::runtime_error);
        EXPECT_EQ(manager->peek_redo(), composite);
        EXPECT_EQ(manager->peek_undo(), nullptr);
        EXPECT_EQ(t.counters, (std::array<int, 3>{0, 0, 0}));
    }
}

} // namespace
