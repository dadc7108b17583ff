/*
 * Tests the application's multi, params and selection commands. Each class is checked for the
 * interfaces it answers through query_interface and for the flags word it reports. Each is then
 * run and undone, either directly, against an app manager's settings or selection, or through a
 * framework command manager. Logging commands from the undo test support write each child's
 * execute and undo into a shared log, which shows the order of calls.
 */
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/commands/selection_command.h"

#include "app/core/application/app_manager.h"
#include "app/core/core_test_support.h"
#include "app/core/document/app_keys.h"

#include "scenix/factory.h"
#include "scenix/params.h"

#include "undo/command_recorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using undo_test::log_t;
using undo_test::logging_command_t;

plexo::iptr<command::i_command_t> logging(const char* name, log_t& log)
{
    return plexo::iptr<command::i_command_t>(new logging_command_t(name, log));
}

// A successful query_interface hands out a reference, so the helper releases it and returns only
// whether the interface was answered.
bool answers(const plexo::iptr<command::i_command_t>& c, const plexo::guid_t& iid)
{
    void* out = nullptr;
    const bool yes = c->query_interface(iid, &out);
    if (out)
        static_cast<plexo::i_unknown_t*>(out)->release();
    return yes;
}

int flags_of(const plexo::iptr<command::i_command_t>& c)
{
    // Gives -1 when the command has no application side; this test's -1 for a bare logging command
    // relies on that.
    const auto app_side = plexo::iptr<app::i_command_t>::query(c, app::iid_command);
    return app_side ? app_side->get_flags() : -1;
}

TEST(AppCommandId, IsTheParsedTextAlready)
{
    EXPECT_EQ(app::iid_command, plexo::parse_guid("{A1FEBB54-72A4-446D-BD41-BB13880E5814}"));
}

class AppCommands : public ::testing::Test {
protected:
    app::app_manager_t manager{nullptr};
};

TEST_F(AppCommands, EachClassAnswersItsIdsOnly)
{
    log_t log;
    struct row_t {
        const char* name;
        plexo::iptr<command::i_command_t> command;
        bool multi;
    };
    // Of the three classes, only the multi command answers the multi-command id. None of them
    // answers iid_unknown or the command manager's id.
    const row_t rows[] = {
        {"multi", app::create_multi_command(&manager, {logging("a", log)}, 0x1637), true},
        {"params", app::create_params_command(&manager, {}, {}, 0x1231), false},
        {"selection", app::create_selection_command(&manager, {}, {}, 0x1a18), false},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(answers(r.command, command::iid_command));
        EXPECT_TRUE(answers(r.command, app::iid_command));
        EXPECT_EQ(answers(r.command, command::iid_multi_command), r.multi);
        EXPECT_FALSE(answers(r.command, plexo::iid_unknown));
        EXPECT_FALSE(answers(r.command, command::iid_command_manager));
    }
    // Each create function keeps the flags word it was given, unchanged.
    EXPECT_EQ(flags_of(rows[0].command), 0x1637);
    EXPECT_EQ(flags_of(rows[1].command), 0x1231);
    EXPECT_EQ(flags_of(rows[2].command), 0x1a18);
    EXPECT_EQ(flags_of(logging("bare", log)), -1) << "a plain framework command has no flags side";
}

TEST_F(AppCommands, AnswerFollowsTheQueryRulesForEveryInterface)
{
    log_t log;
    // A multi command with no children still has all three sides: command, flags and child list.
    const auto c = app::create_multi_command(&manager, {}, 1);
    // The flags side and the child-list side lead back to the same object.
    const auto flags_side = plexo::iptr<app::i_command_t>::query(c, app::iid_command);
    ASSERT_TRUE(flags_side);
    // Querying back from the flags side must yield the very pointer held in c, and the same holds
    // for the child-list side below.
    EXPECT_EQ(plexo::iptr<command::i_command_t>::query(flags_side, command::iid_command), c);
    const auto list_side = plexo::iptr<command::i_multi_command_t>::query(flags_side, command::iid_multi_command);
    ASSERT_TRUE(list_side);
    EXPECT_EQ(plexo::iptr<app::i_command_t>::query(list_side, app::iid_command), flags_side);

    // A failed query clears what the out pointer held.
    void* out = nullptr;
    ASSERT_TRUE(c->query_interface(app::iid_command, &out));
    // out still holds the pointer from the successful query, and the failed query resets it to
    // null.
    EXPECT_FALSE(c->query_interface(plexo::iid_unknown, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(AppCommands, MultiCommandRunsChildrenInOrderAndUndoesInReverse)
{
    log_t log;
    const auto multi = app::create_multi_command(&manager, {logging("1", log), logging("2", log), logging("3", log)}, 0x1633);
    const auto list = plexo::iptr<command::i_multi_command_t>::query(multi, command::iid_multi_command);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->get_commands().size(), 3u);
    // The child list keeps the order the children were given in.
    EXPECT_EQ(static_cast<logging_command_t*>(list->get_commands()[0].get())->name, "1");

    plexo::iptr<command::i_command_manager_t> commands;
    ASSERT_TRUE(command::create_command_manager(nullptr, command::iid_command_manager, commands.out()));
    // Goes through a framework command manager, and the log shows children run forward, undone in
    // reverse, then run forward again.
    commands->execute_and_record(multi, nullptr);
    commands->undo();
    commands->redo();
    EXPECT_EQ(log, (log_t{"1.execute(-)", "2.execute(-)", "3.execute(-)", "3.undo(-)", "2.undo(-)", "1.undo(-)",
                          "1.execute(-)", "2.execute(-)", "3.execute(-)"}));
}

TEST_F(AppCommands, FailingChildPutsBackTheChildrenAlreadyRun)
{
    log_t log;
    auto failing = plexo::iptr<logging_command_t>(new logging_command_t("3", log));
    failing->throw_on_execute = true;
    const auto multi = app::create_multi_command(&manager, {logging("1", log), logging("2", log), failing}, 0);
    EXPECT_THROW(multi->execute(nullptr, nullptr), std::runtime_error);
    // Only the children that finished, 2 and then 1, are undone; the child that threw is not
    // undone.
    EXPECT_EQ(log, (log_t{"1.execute(-)", "2.execute(-)", "3.execute(-)", "2.undo(-)", "1.undo(-)"}));
}

TEST_F(AppCommands, ParamsCommandAppliesNewAndRestoresCapturedParameters)
{
    namespace dk = app::document_key;
    // The settings start with two keys. before holds fps 25, and after holds fps 30 plus a quality
    // key that is not yet present.
    manager.document_settings = {{dk::anim_fps, 25.0f}, {dk::fit_viewport, false}};
    const plexo::any_map before = {{dk::anim_fps, 25.0f}};
    const plexo::any_map after = {{dk::anim_fps, 30.0f}, {dk::anim_quality, 8.0f}};
    const auto c = app::create_params_command(&manager, before, after, 0x1200);

    c->execute(nullptr, nullptr);
    // Three keys after execute: fps replaced, quality added, and fit_viewport kept.
    EXPECT_EQ(manager.document_settings.size(), 3u);
    EXPECT_EQ(boost::any_cast<float>(manager.document_settings.at(dk::anim_fps)), 30.0f);
    c->undo(nullptr, nullptr);
    EXPECT_EQ(boost::any_cast<float>(manager.document_settings.at(dk::anim_fps)), 25.0f);
    c->execute(nullptr, nullptr);
    EXPECT_EQ(boost::any_cast<float>(manager.document_settings.at(dk::anim_fps)), 30.0f);
    EXPECT_EQ(boost::any_cast<float>(manager.document_settings.at(dk::anim_quality)), 8.0f);
    // A key named in neither map keeps its value through execute, undo and execute.
    EXPECT_FALSE(boost::any_cast<bool>(manager.document_settings.at(dk::fit_viewport)));
}

TEST_F(AppCommands, SelectionCommandSwitchesBetweenTheTwoSelections)
{
    const auto graph = scenix::create_scenix();
    manager.scene_graph = graph;
    const auto a = scenix::create_sphere_path_node(graph, {}, {}, {});
    const auto b = scenix::create_plane_path_node(graph, {}, {}, {});
    graph->add_path_nodes({a, b});
    manager.set_selection({a});

    // before is {a} and after is {a, b}. Execute and undo set both the selection and the selected
    // geometry instances to the matching set.
    const auto c = app::create_selection_command(&manager, {a}, {a, b}, 0x1a18);
    c->execute(nullptr, nullptr);
    EXPECT_EQ(manager.selection, (scenix::path_node_set_t{a, b}));
    EXPECT_EQ(manager.selected_geometry_instances, (scenix::path_node_set_t{a, b}));
    c->undo(nullptr, nullptr);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{a});
    EXPECT_EQ(manager.selected_geometry_instances, scenix::path_node_set_t{a});
}

} // namespace
