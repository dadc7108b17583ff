/*
 * Tests the command manager by the order of its calls and the contents of its two stacks.
 * recorded_manager_t puts one logging hook into each of the eight hook lists and adds two logging
 * filters, so a test can read the whole call sequence from one shared log. Each CallOrder case
 * runs a preparation step, clears the log, runs the call under test and compares the full log. The
 * other tests check which command each stack holds after records, undos and failures, how the
 * factory aggregates and counts references, and that live_commands returns to its starting value
 * once the manager lets its commands go.
 */
#include "command_recorder.h"

#include <boost/function.hpp>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace undo_test;
using command::i_command_t;
using plexo::iptr;
using command_ptr = iptr<i_command_t>;
using context_ptr = iptr<plexo::i_context_t>;

// Returns an owning pointer to a new labelled context. label_of reads the label back and prints
// "-" for a null context, which is why calls made with {} log as "(-)".
context_ptr make_context(const std::string& label) { return context_ptr(new test_context_t(label)); }

// A manager whose every list holds one hook that logs "<list>:<command>(<context>)", and
// two filters that log and pass the command on (the second swaps in `substitute` when set).
struct recorded_manager_t {
    // One log shared by the filters, the hooks and any command made with it, so their entries
    // interleave in call order.
    log_t log;
    // Declared after log, so the log exists before the constructor body installs hooks that write
    // to it. The hooks capture this, so a copy would still write to the original object's log.
    iptr<command::i_command_manager_t> manager = make_manager();
    // When set, filter2 returns this command instead of the one it was given, so every later hook
    // and the command call see it.
    command_ptr substitute;

    recorded_manager_t()
    {
        // filter1 is added before filter2, and CallOrder expects its entry first, so filters run
        // in the order they are added.
        for (const char* name : {"filter1", "filter2"}) {
            manager->add_filter([this, name](const command_ptr& c, const context_ptr& context) {
                log.push_back(std::string(name) + ":" + name_of(c) + "(" + label_of(context) + ")");
                // Only filter2 substitutes. filter1 always passes the command on unchanged, which
                // is why the substituted case still logs "filter2:A" before the hooks log B.
                return std::string(name) == "filter2" && substitute ? substitute : c;
            });
        }
        manager->add_before_any(hook("before_any"));
        manager->add_after_any(hook("after_any"));
        manager->add_before_execute(hook("before_execute"));
        manager->add_after_execute(hook("after_execute"));
        manager->add_before_undo(hook("before_undo"));
        manager->add_after_undo(hook("after_undo"));
        manager->add_before_redo(hook("before_redo"));
        manager->add_after_redo(hook("after_redo"));
    }

    // Returns a hook that logs the list's name, the command's name and the context's label. It
    // never throws and never changes the command.
    command::command_hook_t hook(const std::string& list)
    {
        return [this, list](const command_ptr& c, const context_ptr& context) {
            log.push_back(list + ":" + name_of(c) + "(" + label_of(context) + ")");
        };
    }
};

// One CallOrder case: a name that becomes the test's suffix, a prepare step, the step under test,
// and the log that step must produce.
struct call_case_t {
    const char* name;
    // Prepares (its log is then cleared) and runs the calls whose log is checked.
    std::function<void(recorded_manager_t&, const command_ptr& a, const context_ptr& ctx)> prepare, run;
    // When true, the test makes a command named B and sets it as r.substitute before prepare runs.
    bool substitute;
    // The complete log after run, holding entries from filters, hooks and commands in call order.
    // An empty list means nothing was called.
    log_t expected;
};

// The prepare step for cases that need no earlier state.
const auto nothing = [](recorded_manager_t&, const command_ptr&, const context_ptr&) {};

class CallOrder : public testing::TestWithParam<call_case_t> {};

TEST_P(CallOrder, ListsRunInTheirOrderAroundTheCommand)
{
    const auto& c = GetParam();
    recorded_manager_t r;
    const command_ptr a = make_command("A", r.log);
    // B writes to the same log as A, so the expected lists can show which of the two the manager
    // actually called.
    if (c.substitute)
        r.substitute = make_command("B", r.log);
    const context_ptr ctx = make_context("ctx");
    c.prepare(r, a, ctx);
    // Removes what prepare logged, so expected lists only the entries from run.
    r.log.clear();
    c.run(r, a, ctx);
    EXPECT_EQ(r.log, c.expected);
}

// These cases show the following. Filters run only on execute and execute_and_record, because undo
// and redo log no filter entry. A recorded substitute is the command later undone. undo_command
// and redo_command skip filters, so A is still called when a substitute is set. redo calls the
// command's execute. record calls nothing. undo and redo on empty stacks do nothing and do not
// throw.
INSTANTIATE_TEST_SUITE_P(
    Manager, CallOrder,
    testing::Values(
        call_case_t{"execute", nothing, [](auto& r, auto& a, auto& ctx) { r.manager->execute(a, ctx); }, false,
                    {"filter1:A(ctx)", "filter2:A(ctx)", "before_any:A(ctx)", "before_execute:A(ctx)", "A.execute(ctx)",
                     "after_execute:A(ctx)", "after_any:A(ctx)"}},
        call_case_t{"execute_substituted", nothing, [](auto& r, auto& a, auto& ctx) { r.manager->execute(a, ctx); }, true,
                    {"filter1:A(ctx)", "filter2:A(ctx)", "before_any:B(ctx)", "before_execute:B(ctx)", "B.execute(ctx)",
                     "after_execute:B(ctx)", "after_any:B(ctx)"}},
        call_case_t{"undo", [](auto& r, auto& a, auto& ctx) { r.manager->execute_and_record(a, ctx); },
                    [](auto& r, auto&, auto&) { r.manager->undo(); }, false,
                    {"before_any:A(ctx)", "before_undo:A(ctx)", "A.undo(ctx)", "after_undo:A(ctx)", "after_any:A(ctx)"}},
        call_case_t{"redo",
                    [](auto& r, auto& a, auto& ctx) {
                        // Recording and then undoing leaves A alone on the redo stack, so redo has
                        // something to take.
                        r.manager->execute_and_record(a, ctx);
                        r.manager->undo();
                    },
                    [](auto& r, auto&, auto&) { r.manager->redo(); }, false,
                    {"before_any:A(ctx)", "before_redo:A(ctx)", "A.execute(ctx)", "after_redo:A(ctx)", "after_any:A(ctx)"}},
        call_case_t{"undo_of_substitute", [](auto& r, auto& a, auto& ctx) { r.manager->execute_and_record(a, ctx); },
                    [](auto& r, auto&, auto&) { r.manager->undo(); }, true,
                    {"before_any:B(ctx)", "before_undo:B(ctx)", "B.undo(ctx)", "after_undo:B(ctx)", "after_any:B(ctx)"}},
        call_case_t{"undo_command_without_filters", nothing, [](auto& r, auto& a, auto& ctx) { r.manager->undo_command(a, ctx); }, true,
                    {"before_any:A(ctx)", "before_undo:A(ctx)", "A.undo(ctx)", "after_undo:A(ctx)", "after_any:A(ctx)"}},
        call_case_t{"redo_command_without_filters", nothing, [](auto& r, auto& a, auto& ctx) { r.manager->redo_command(a, ctx); }, true,
                    {"before_any:A(ctx)", "before_redo:A(ctx)", "A.execute(ctx)", "after_redo:A(ctx)", "after_any:A(ctx)"}},
        call_case_t{"record_runs_nothing", nothing, [](auto& r, auto& a, auto& ctx) { r.manager->record(a, ctx); }, false, {}},
        call_case_t{"undo_on_empty_stack", nothing, [](auto& r, auto&, auto&) { r.manager->undo(); }, false, {}},
        call_case_t{"redo_on_empty_stack", nothing, [](auto& r, auto&, auto&) { r.manager->redo(); }, false, {}}),
    [](const testing::TestParamInfo<call_case_t>& info) { return std::string(info.param.name); });

// execute returns the command the filters produced, and execute alone records nothing.
// execute_and_record records the substitute and not A. A command is given the manager itself,
// which is checked through last_manager. A is never called, so its last_manager stays null.
TEST(Manager, TheSubstituteIsReturnedRecordedAndHandedTheManager)
{
    recorded_manager_t r;
    const command_ptr a = make_command("A", r.log);
    r.substitute = make_command("B", r.log);
    EXPECT_EQ(r.manager->execute(a, {}), r.substitute);
    EXPECT_EQ(r.manager->peek_undo(), nullptr);
    EXPECT_EQ(r.manager->execute_and_record(a, {}), r.substitute);
    EXPECT_EQ(r.manager->peek_undo(), r.substitute);
    EXPECT_EQ(as_logging(r.substitute).last_manager, r.manager.get());
    EXPECT_EQ(as_logging(a).last_manager, nullptr);
}

// Traces the stacks. After executing a and b and undoing both, the redo stack holds a on top of b.
// record(c) pushes c without running it and empties the redo stack. So redo does nothing, the
// first undo undoes C, and the second undo finds the undo stack empty.
TEST(Manager, RecordAfterTwoUndosEmptiesTheRedoStack)
{
    log_t log;
    const auto manager = make_manager();
    const command_ptr a = make_command("A", log), b = make_command("B", log), c = make_command("C", log);
    manager->execute_and_record(a, {});
    manager->execute_and_record(b, {});
    manager->undo();
    manager->undo();
    // a was undone last, so it is on top of the redo stack.
    EXPECT_EQ(manager->peek_redo(), a);
    manager->record(c, {});
    EXPECT_EQ(manager->peek_redo(), nullptr);
    EXPECT_EQ(manager->peek_undo(), c);
    log.clear();
    manager->redo();
    EXPECT_TRUE(log.empty());
    manager->undo();
    manager->undo(); // only c was on the undo stack
    // "(-)" because c was recorded with an empty context, which undo hands back unchanged.
    EXPECT_EQ(log, (log_t{"C.undo(-)"}));
}

// record stores the context alongside the command, and both undo and redo pass that stored context
// back. None of the three calls runs filters, so the log holds only hook and command entries.
TEST(Manager, UndoAndRedoHandTheCommandTheContextItWasRecordedWith)
{
    recorded_manager_t r;
    const command_ptr a = make_command("A", r.log);
    r.manager->record(a, make_context("recorded"));
    r.manager->undo();
    r.manager->redo();
    EXPECT_EQ(r.log, (log_t{"before_any:A(recorded)", "before_undo:A(recorded)", "A.undo(recorded)", "after_undo:A(recorded)",
                             "after_any:A(recorded)", "before_any:A(recorded)", "before_redo:A(recorded)", "A.execute(recorded)",
                             "after_redo:A(recorded)", "after_any:A(recorded)"}));
}

// Where the failure is raised inside execute_and_record, and the last entry the log
// must show: nothing after it runs and nothing is recorded.
struct failure_case_t {
    // Also the test's name suffix.
    const char* name;
    // Sets up one failure: adds a throwing filter or hook to r.manager, or sets the command's
    // throw flag.
    std::function<void(recorded_manager_t&, const command_ptr&)> arm;
    // The entry that must come last in the log, written just before the throw.
    std::string last_logged;
};

class FailingExecuteAndRecord : public testing::TestWithParam<failure_case_t> {};

// The after_execute and after_any cases fail after the command has already run, yet nothing is
// recorded. So the command goes on the undo stack only once every hook has returned.
TEST_P(FailingExecuteAndRecord, RunsNoLaterStepAndRecordsNothing)
{
    recorded_manager_t r;
    const command_ptr a = make_command("A", r.log);
    GetParam().arm(r, a);
    EXPECT_ANY_THROW(r.manager->execute_and_record(a, {}));
    // Fatal, so back() is never called on an empty log.
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back(), GetParam().last_logged);
    EXPECT_EQ(r.manager->peek_undo(), nullptr);
    EXPECT_EQ(r.manager->peek_redo(), nullptr);
}

// Returns a hook that logs name and then throws a runtime_error carrying name. It holds log by
// reference, so the log must outlive the manager that stores the hook.
command::command_hook_t thrower(log_t& log, const std::string& name)
{
    // The hook ignores its command and context and throws on its first call.
    return [&log, name](const command_ptr&, const context_ptr&) {
        log.push_back(name);
        throw std::runtime_error(name);
    };
}

// The command case ends at "A.execute(-)" because the context is empty. The filter case adds
// filter3 after filter1 and filter2, so those two log before it throws.
INSTANTIATE_TEST_SUITE_P(
    Manager, FailingExecuteAndRecord,
    testing::Values(failure_case_t{"command", [](auto&, auto& a) { as_logging(a).throw_on_execute = true; }, "A.execute(-)"},
                    failure_case_t{"filter",
                                   [](auto& r, auto&) {
                                       // The return type is written out because a body that only
                                       // throws would otherwise deduce void, and a filter must
                                       // return a command. r outlives the manager, which is one of
                                       // its members.
                                       r.manager->add_filter([&r](const command_ptr&, const context_ptr&) -> command_ptr {
                                           r.log.push_back("filter3");
                                           throw std::runtime_error("filter");
                                       });
                                   },
                                   "filter3"},
                    failure_case_t{"before_execute", [](auto& r, auto&) { r.manager->add_before_execute(thrower(r.log, "x")); }, "x"},
                    failure_case_t{"after_execute", [](auto& r, auto&) { r.manager->add_after_execute(thrower(r.log, "x")); }, "x"},
                    failure_case_t{"after_any", [](auto& r, auto&) { r.manager->add_after_any(thrower(r.log, "x")); }, "x"}),
    [](const testing::TestParamInfo<failure_case_t>& info) { return std::string(info.param.name); });

// A failing undo leaves the command on the undo stack and the redo stack empty. A failing redo
// leaves the command on the redo stack and the undo stack empty. The command moves between stacks
// only after its call succeeds.
TEST(Manager, AThrowingUndoOrRedoLeavesThePairWhereItWas)
{
    log_t log;
    const auto manager = make_manager();
    const command_ptr a = make_command("A", log);
    manager->execute_and_record(a, {});
    as_logging(a).throw_on_undo = true;
    EXPECT_THROW(manager->undo(), std::runtime_error);
    EXPECT_EQ(manager->peek_undo(), a);
    EXPECT_EQ(manager->peek_redo(), nullptr);

    // Clearing the flag lets this undo succeed, which moves a to the redo stack for the failing
    // redo.
    as_logging(a).throw_on_undo = false;
    manager->undo();
    as_logging(a).throw_on_execute = true;
    EXPECT_THROW(manager->redo(), std::runtime_error);
    EXPECT_EQ(manager->peek_redo(), a);
    EXPECT_EQ(manager->peek_undo(), nullptr);
}

// add_before_execute accepts an empty boost::function. The error only appears when the manager
// calls it in turn, as boost::bad_function_call with boost's own message.
TEST(Manager, AnEmptyHookThrowsBadFunctionCallAtItsTurn)
{
    recorded_manager_t r;
    r.manager->add_before_execute(command::command_hook_t());
    const command_ptr a = make_command("A", r.log);
    try {
        r.manager->execute(a, {});
        // FAIL() returns from the test, so the log check below is skipped if nothing was thrown.
        FAIL() << "no exception";
    } catch (const boost::bad_function_call& e) {
        EXPECT_STREQ(e.what(), "call to empty boost::function");
    }
    // The hooks before it ran; the command did not.
    EXPECT_EQ(r.log, (log_t{"filter1:A(-)", "filter2:A(-)", "before_any:A(-)", "before_execute:A(-)"}));
}

// A command answers only iid_command. A refused query leaves the out slot null, even when it held
// a pointer before.
TEST(Command, AnswersTheCommandIdOnly)
{
    log_t log;
    const command_ptr a = make_command("A", log);
    // out starts out holding a live command, so live_commands shows whether the refused query
    // released it.
    iptr<i_command_t> out = make_command("held", log);
    const int live = live_commands;
    EXPECT_FALSE(a->query_interface(plexo::iid_unknown, out.out()));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(live_commands, live - 1); // the pointer in the out slot was released
    EXPECT_FALSE(a->query_interface(command::iid_command_manager, out.out()));
    // A successful query puts a itself into out.
    EXPECT_TRUE(a->query_interface(command::iid_command, out.out()));
    EXPECT_EQ(out, a);
}

// With no outer object, asking for iid_unknown gives the object's identity. Querying for the
// manager and then for iid_unknown again returns the same pointer. The manager does not answer
// iid_command.
TEST(Factory, TheOuterObjectAnswersUnknownWithItself)
{
    iptr<plexo::i_unknown_t> outer;
    ASSERT_TRUE(command::create_command_manager({}, plexo::iid_unknown, outer.out()));
    const auto manager = iptr<command::i_command_manager_t>::query(outer, command::iid_command_manager);
    ASSERT_TRUE(manager);
    const auto again = iptr<plexo::i_unknown_t>::query(manager, plexo::iid_unknown);
    EXPECT_EQ(again, outer);
    EXPECT_FALSE(iptr<plexo::i_unknown_t>::query(outer, command::iid_command));
}

// A controlling object that counts its references and sees the manager only as a part.
struct counting_outer_t final : plexo::i_unknown_t {
    // Refuses every query and clears out. add_ref and release only count and never delete, so the
    // object can live on the stack. refs starts at 1 for that stack owner.
    bool query_interface(const plexo::guid_t&, void** out) override
    {
        plexo::clear_out(out);
        return false;
    }
    long add_ref() override { return ++refs; }
    long release() override { return --refs; }
    long refs = 1;
};

// Each request is refused. With a controller, iid_command_manager is refused, so an aggregated
// manager can only be asked for iid_unknown. Without one, iid_command and iid_context are refused
// because the manager exposes neither.
TEST(Factory, RefusedRequestsLeaveNoObjectAlive)
{
    log_t log;
    struct case_t {
        bool with_outer;
        plexo::guid_t iid;
    };
    for (const case_t& c : {case_t{true, command::iid_command_manager}, case_t{false, command::iid_command}, case_t{false, plexo::iid_context}}) {
        counting_outer_t outer;
        const iptr<plexo::i_unknown_t> outer_ptr = c.with_outer ? iptr<plexo::i_unknown_t>(&outer) : nullptr;
        void* out = nullptr;
        // c.iid.str() names the failing case in the message.
        EXPECT_FALSE(command::create_command_manager(outer_ptr, c.iid, &out)) << c.iid.str();
        EXPECT_EQ(out, nullptr);
        // With a controller, the 2 is outer plus outer_ptr's own reference, so the refused factory
        // call left no reference behind.
        EXPECT_EQ(outer.refs, c.with_outer ? 2 : 1);
    }
    // The leak check of the sanitizer build catches a manager left alive.
}

// The inner object is returned as iid_unknown, and adopt takes over its reference without adding
// one. The manager interface queried from it counts on the controller, which goes from 1 to 2.
// When the scope ends, both pointers let go and the count returns to 1.
TEST(Factory, AnAggregatedManagerCountsOnItsController)
{
    counting_outer_t outer;
    {
        void* out = nullptr;
        ASSERT_TRUE(command::create_command_manager(iptr<plexo::i_unknown_t>(&outer), plexo::iid_unknown, &out));
        const auto inner = iptr<plexo::i_unknown_t>::adopt(static_cast<plexo::i_unknown_t*>(out));
        const auto manager = iptr<command::i_command_manager_t>::query(inner, command::iid_command_manager);
        ASSERT_TRUE(manager);
        EXPECT_EQ(outer.refs, 2); // the manager interface's reference is the controller's
    }
    EXPECT_EQ(outer.refs, 1);
}

// any_cast throws if an entry is stored under another type, so this also checks the stored types.
TEST(Factory, DescribesTheComponent)
{
    const auto& d = command::command_manager_class_description();
    EXPECT_EQ(boost::any_cast<std::string>(d.at("class_name")), "basic_command_manager");
    EXPECT_EQ(boost::any_cast<std::set<plexo::guid_t>>(d.at("supported_interfaces")),
              (std::set<plexo::guid_t>{plexo::iid_unknown, command::iid_command_manager}));
}

// Traces the counts. Five commands are recorded. Two undos move C4 and C3 to the redo stack.
// record(R) releases both of them and pushes R. The last undo moves R to the redo stack. That
// leaves C0 to C2 on the undo stack and R on the redo stack, four in all. The manager holds the
// only references, so its destruction brings the count back to before.
TEST(Manager, DestroyingItReleasesEveryHeldCommandOnce)
{
    log_t log;
    const int before = live_commands;
    {
        const auto manager = make_manager();
        for (int i = 0; i < 5; ++i)
            manager->execute_and_record(make_command("C" + std::to_string(i), log), make_context("c"));
        manager->undo();
        manager->undo();
        manager->record(make_command("R", log), {}); // drops two from the redo stack
        manager->undo();
        EXPECT_EQ(live_commands, before + 4);
    }
    EXPECT_EQ(live_commands, before);
}

// Neither stack has a depth limit: every recorded step stays until it is undone and
// dropped by a new record, or the stacks are cleared.
TEST(Manager, KeepsEveryRecordedStepWithoutALimit)
{
    log_t log;
    const int before = live_commands;
    const auto manager = make_manager();
    // The count is only a size big enough to show the stacks have no depth limit.
    const int recorded = 1000;
    for (int i = 0; i < recorded; ++i)
        manager->record(make_command("C" + std::to_string(i), log), {});
    EXPECT_EQ(live_commands, before + recorded) << "no step is released";
    // Undo takes the last recorded first. After C999 is undone, C0 ends on top of the redo stack.
    for (int i = recorded - 1; i >= 0; --i) {
        ASSERT_EQ(name_of(manager->peek_undo()), "C" + std::to_string(i));
        manager->undo();
    }
    EXPECT_EQ(manager->peek_undo(), nullptr);
    // Redo gives the steps back in recording order, starting from C0.
    for (int i = 0; i < recorded; ++i) {
        ASSERT_EQ(name_of(manager->peek_redo()), "C" + std::to_string(i));
        manager->redo();
    }
    EXPECT_EQ(manager->peek_redo(), nullptr);
    // With every step redone, the undo stack has the last recorded step on top again.
    EXPECT_EQ(name_of(manager->peek_undo()), "C" + std::to_string(recorded - 1));
}

TEST(Manager, ClearEmptiesBothStacks)
{
    log_t log;
    const int before = live_commands;
    const auto manager = make_manager();
    manager->execute_and_record(make_command("A", log), {});
    manager->execute_and_record(make_command("B", log), {});
    manager->undo();
    manager->clear();
    EXPECT_EQ(manager->peek_undo(), nullptr);
    EXPECT_EQ(manager->peek_redo(), nullptr);
    // Both commands were temporaries, so the stacks held their only references. clear therefore
    // releases every command.
    EXPECT_EQ(live_commands, before);
}

} // namespace
