/*
 * Tests the command hub, which wraps each command's run, undo and redo in main-window effects
 * chosen by the command's flags word. Fake commands and a fake effects object write every call
 * into one shared log, along with the recording renderer's lock and unlock calls, so each test can
 * compare the exact order of effects. The fixture creates a command manager and has the hub watch
 * it, and its helper builds commands on the same log. The tests cover order per flags word, undo
 * and redo, modification and retitling, refused questions, and exceptions from a command or from
 * unlocking.
 */
#include "app/core/commands/command_hub.h"

#include "app/core/commands/command.h"
#include "app/core/commands/command_flags.h"
#include "app/core/render/renderer_unlock.h"

#include "support/recording_renderer.h"

#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using log_t = std::vector<std::string>;

// A command with a flags word that writes "run" or "undo" to the log, or throws.
class flagged_command : public app::command_t {
public:
    // A null manager goes to the base, and the flags word goes to app::command_t, which is where
    // command_flags_of finds it. The log is held by reference, so it must outlive the command.
    flagged_command(int flags, log_t& log) : app::command_t(nullptr, flags), log(log) {}
    void execute(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        log.push_back("run");
        // The entry is written before the throw, so a failing command still shows "run" in the
        // log; the exception tests expect it.
        if (fail)
            throw std::runtime_error("command failed");
    }
    void undo(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        log.push_back("undo");
    }
    // Public so a test can switch it on through a cast after the fixture has built the command.
    bool fail = false;

private:
    log_t& log;
};

// A command of the scene-graph library: no flags word.
class plain_command : public command::command_t {
public:
    // Derives straight from the framework's command_t, so command_flags_of reports -1 for it and
    // the hub runs no flag-driven effect.
    explicit plain_command(log_t& log) : log(log) {}
    void execute(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        log.push_back("run");
    }
    void undo(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override {}

private:
    log_t& log;
};

// Progress dialog handed out by the unlock factory. Its destructor logs "progress closed", which
// shows where the dialog ends among the later effects.
struct recording_progress : app::unlock_progress_t {
    explicit recording_progress(log_t& log) : log(log) {}
    ~recording_progress() override { log.push_back("progress closed"); }
    void update(int value, const wxString& message) override
    {
        // The value is logged as received. In the first test the renderer reports 0.999, and the
        // log expects "progress 99", so the conversion truncates. A fifth line, "100 Done", also
        // appears, and it is not among the four reports.
        log.push_back("progress " + std::to_string(value) + " " + message.ToStdString());
    }
    log_t& log;
};

// The main window's side, written to one log with the renderer's calls.
class recording_effects : public app::command_effects_t {
public:
    // Points the renderer's log at the same vector, so the renderer's lock and unlock entries
    // interleave with the effects in a single order.
    explicit recording_effects(log_t& log) : log(log) { renderer->log = &log; }

    bool confirm_render_restart(int flags) override
    {
        log.push_back("question " + std::to_string(flags));
        // The question is logged before the answer in every case; answer false makes the hub
        // refuse the command.
        return answer;
    }
    void lock_renderer() override { renderer->lock(); }
    void unlock_renderer(bool show_progress, bool resume) override
    {
        // Simulates a failing unlock: it logs "unlock fails" in place of the renderer's own entry
        // and throws before calling the renderer.
        if (unlock_fails) {
            log.push_back("unlock fails");
            throw std::runtime_error("Trying to resume a locked renderer!");
        }
        // In the 0x1637 row this factory is called once; it logs the dialog title and message and
        // returns a progress object that writes to the same log.
        app::unlock_renderer(*renderer, show_progress, resume, [this](const wxString& title, const wxString& message) {
            log.push_back("progress open " + title.ToStdString() + " / " + message.ToStdString());
            return std::make_unique<recording_progress>(log);
        });
    }
    void begin_busy_cursor() override { log.push_back("busy"); }
    void end_busy_cursor() override { log.push_back("not busy"); }
    void mark_mask_dirty() override { log.push_back("mask dirty"); }
    void fit_camera() override { log.push_back("fit camera"); }
    void update_toolbar() override { log.push_back("toolbar"); }
    void update_selection_mask() override { log.push_back("selection mask"); }
    void update_editor_controls() override { log.push_back("editor"); }
    void refresh_editor_now() override { log.push_back("editor now"); }
    void update_selection_manager_controls() override { log.push_back("selection manager"); }
    void update_outliner_controls() override { log.push_back("outliner"); }
    void update_outliner_data() override { log.push_back("outliner data"); }
    void update_scroll_bars() override { log.push_back("scroll bars"); }
    // Starts true, so most tests see no "title" entry; tests set it false to watch the first
    // modification.
    bool is_modified() const override { return modified; }
    void set_modified() override { modified = true; }
    void update_title() override { log.push_back("title"); }
    void notify_asset_manager() override { log.push_back("asset manager"); }

    log_t& log;
    // Each effects object owns its own recording renderer. Tests read its locks count and fill its
    // unlock_reports.
    plexo::iptr<test_support::recording_renderer> renderer{new test_support::recording_renderer};
    bool answer = true;
    bool modified = true;
    bool unlock_fails = false;
};

class CommandHub : public ::testing::Test {
protected:
    CommandHub()
    {
        // The manager is created before hub.watch, so the hub watches a live manager.
        command::create_command_manager({}, command::iid_command_manager, manager.out());
        hub.watch(manager);
    }
    // Builds a fresh flagged_command on the fixture's log for each call.
    plexo::iptr<command::i_command_t> command(int flags)
    {
        return plexo::iptr<command::i_command_t>(new flagged_command(flags, log));
    }

    // Declaration order matters here: log, then effects, then hub, because each initializer takes
    // the member before it by reference.
    log_t log;
    recording_effects effects{log};
    app::command_hub_t hub{effects};
    plexo::iptr<command::i_command_manager_t> manager;
};

TEST_F(CommandHub, FlagWordsLockBeforeAndUnlockAndRefreshAfterInOrder)
{
    // Each row pairs a flags word with its full expected log. The question logs the word in
    // decimal, so 0x21 = 2*16+1 = 33 and 0x1223 = 4096+512+32+3 = 4643. Neighbouring rows differ
    // by a few bits; for example, 0x31 over 0x21 adds only "mask dirty". The rows for 0x0858 and 0
    // ask nothing and take no lock.
    struct row_t {
        int flags;
        log_t expected;
    } rows[] = {
        {0x21, {"question 33", "lock", "run", "unlock resume", "toolbar", "asset manager"}},
        {0x31, {"question 49", "lock", "run", "mask dirty", "unlock resume", "toolbar", "asset manager"}},
        {0x23, {"question 35", "lock", "busy", "run", "unlock resume", "toolbar", "not busy", "asset manager"}},
        {0x1223,
         {"question 4643", "lock", "busy", "run", "unlock resume", "toolbar", "editor", "selection manager", "not busy",
          "asset manager"}},
        {0x12B3,
         {"question 4787", "lock", "busy", "run", "mask dirty", "unlock resume", "toolbar", "editor", "selection manager",
          "scroll bars", "not busy", "asset manager"}},
        {0x1637,
         {"question 5687", "lock", "busy", "run", "mask dirty", "progress open Updating / Finishing...",
          "unlock progress resume", "progress 0 Scene", "progress 42 Scene", "progress 95 Camera", "progress 99 Camera", "progress 100 Done",
          "progress closed", "toolbar", "editor", "selection manager", "outliner", "not busy", "asset manager"}},
        {0x0858, {"run", "mask dirty", "fit camera", "selection mask", "outliner data", "asset manager"}},
        {0, {"run", "asset manager"}},
    };
    // Only the 0x1637 row shows these four reports, as integer percentages between the dialog
    // opening and closing.
    effects.renderer->unlock_reports = {{0.0f, "Scene"}, {0.425f, "Scene"}, {0.95f, "Camera"}, {0.999f, "Camera"}};
    for (const row_t& row : rows) {
        // The same hub and manager serve every row. Clearing the log per row checks each row alone
        // and also shows that no state carries over from one row to the next.
        log.clear();
        EXPECT_TRUE(hub.execute(manager, command(row.flags)));
        EXPECT_EQ(log, row.expected) << std::hex << row.flags;
        // The count is back at zero after every row, so each lock had a matching unlock.
        EXPECT_EQ(effects.renderer->locks, 0) << std::hex << row.flags;
    }
}

TEST_F(CommandHub, UndoAndRedoRunTheHooksWithTheRecordedFlags)
{
    // The undo log matches the 0x1223 execute row with "undo" in place of "run", so undo replays
    // the effects of the recorded flags word.
    hub.execute_and_record(manager, command(0x1223));
    log.clear();
    EXPECT_TRUE(hub.undo(manager));
    EXPECT_EQ(log, (log_t{"question 4643", "lock", "busy", "undo", "unlock resume", "toolbar", "editor", "selection manager",
                          "not busy", "asset manager"}));
    log.clear();
    EXPECT_TRUE(hub.redo(manager));
    // Index 3 follows "question", "lock" and "busy", so redo runs the same hooks before the
    // command.
    EXPECT_EQ(log.at(3), "run");
    EXPECT_FALSE(hub.redo(manager)) << "nothing left to redo";
}

TEST_F(CommandHub, ProjectBecomesModifiedAndRetitledOnTheFirstCommandOnly)
{
    effects.modified = false;
    hub.execute(manager, command(0));
    // flags 0 ask nothing and take no lock, yet the project still becomes modified.
    EXPECT_TRUE(effects.modified) << "flags 0 still mark the project modified";
    hub.execute_and_record(manager, command(0x1223));
    hub.undo(manager);
    // Three calls produce one "title" entry: the title is refreshed only on the change from
    // unmodified to modified.
    EXPECT_EQ(std::count(log.begin(), log.end(), "title"), 1);

    // A command of the scene graph, without flags, runs no effect but still modifies.
    effects.modified = false;
    log.clear();
    EXPECT_TRUE(hub.execute(manager, plexo::iptr<command::i_command_t>(new plain_command(log))));
    // A plain command has no flags word, so there is no question, lock or refresh, but it still
    // gets a title and an asset-manager notice.
    EXPECT_EQ(log, (log_t{"run", "title", "asset manager"}));
}

TEST_F(CommandHub, RefusedQuestionRunsRecordsLocksAndModifiesNothing)
{
    effects.modified = false;
    effects.answer = false;
    EXPECT_FALSE(hub.execute_and_record(manager, command(0x1223)));
    // A refused 0x1223 logs the question and then an immediate editor refresh, without locking or
    // running.
    EXPECT_EQ(log, (log_t{"question 4643", "editor now"}));
    // A refused command is not recorded either.
    EXPECT_FALSE(manager->peek_undo());

    log.clear();
    EXPECT_FALSE(hub.execute(manager, command(0x21)));
    // 0x21, unlike 0x1223 above, gets the queued "editor" refresh rather than "editor now".
    EXPECT_EQ(log, (log_t{"question 33", "editor"})) << "a live step queues the editor's refresh";
    // Neither refused command set the modified flag.
    EXPECT_FALSE(effects.modified);

    // Undo refused: the stack stays and the editor is left alone.
    effects.answer = true;
    hub.execute_and_record(manager, command(0x23));
    effects.answer = false;
    log.clear();
    EXPECT_FALSE(hub.undo(manager));
    // A refused undo logs only the question, with no editor refresh.
    EXPECT_EQ(log, (log_t{"question 35"}));
    EXPECT_TRUE(manager->peek_undo());
}

TEST_F(CommandHub, UndoWithoutRestartNeverAsksAndEmptyStackDoesNothing)
{
    // With both stacks empty, undo and redo return false before asking anything, so the log stays
    // empty.
    EXPECT_FALSE(hub.undo(manager));
    EXPECT_FALSE(hub.redo(manager));
    EXPECT_TRUE(log.empty());
    hub.execute_and_record(manager, command(0x0A00));
    log.clear();
    effects.answer = false;
    EXPECT_TRUE(hub.undo(manager));
    // 0x0A00 asks no question, so answer=false has no effect and the undo goes ahead with its
    // refresh hooks.
    EXPECT_EQ(log, (log_t{"undo", "editor", "outliner data", "asset manager"}));
}

TEST_F(CommandHub, RecordRunsNoHookAndNoQuestion)
{
    // record adds the command to the undo stack without running it, asking a question or calling
    // any hook.
    hub.record(manager, command(0x1223));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager->peek_undo());
}

TEST_F(CommandHub, ThrowingCommandStillUnlocksAndEndsTheBusyCursor)
{
    auto failing = command(0x1223);
    // The cast holds because the fixture helper always builds flagged_command.
    static_cast<flagged_command*>(failing.get())->fail = true;
    EXPECT_THROW(hub.execute_and_record(manager, failing), std::runtime_error);
    // After the throw, the log shows an unlock without resume and the end of the busy cursor. The
    // toolbar, editor and asset-manager steps are skipped.
    EXPECT_EQ(log, (log_t{"question 4643", "lock", "busy", "run", "unlock", "not busy"}));
    EXPECT_EQ(effects.renderer->locks, 0);
    // The failed command was not recorded.
    EXPECT_FALSE(manager->peek_undo());

    // The next command finds nothing left over.
    log.clear();
    EXPECT_TRUE(hub.execute(manager, command(0x21)));
    // This matches the 0x21 row exactly, so no lock or busy state was left behind.
    EXPECT_EQ(log, (log_t{"question 33", "lock", "run", "unlock resume", "toolbar", "asset manager"}));
}

TEST_F(CommandHub, AnUnlockThatThrowsInTheAfterHookStillEndsTheBusyCursorOnce)
{
    effects.unlock_fails = true;
    EXPECT_THROW(hub.execute(manager, command(0x1223)), std::runtime_error);
    // Even though unlocking threw, "not busy" is logged once, and no later effect runs.
    EXPECT_EQ(log, (log_t{"question 4643", "lock", "busy", "run", "unlock fails", "not busy"}));

    // Nothing is left for the next command's failure to give back a second time.
    effects.unlock_fails = false;
    auto failing = command(0x23);
    static_cast<flagged_command*>(failing.get())->fail = true;
    log.clear();
    EXPECT_THROW(hub.execute(manager, failing), std::runtime_error);
    // The second failure logs a plain "unlock" and a single "not busy"; nothing from the earlier
    // failed unlock is given back again.
    EXPECT_EQ(log, (log_t{"question 35", "lock", "busy", "run", "unlock", "not busy"}));
}

TEST(CommandFlagsOf, ReadsTheApplicationSide)
{
    log_t log;
    // The flags word of an app command comes back unchanged, while a plain command and a null
    // pointer both give -1.
    EXPECT_EQ(app::command_flags_of(plexo::iptr<command::i_command_t>(new flagged_command(0x12B3, log))), 0x12B3);
    EXPECT_EQ(app::command_flags_of(plexo::iptr<command::i_command_t>(new plain_command(log))), -1);
    EXPECT_EQ(app::command_flags_of({}), -1);
}

} // namespace
