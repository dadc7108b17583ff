// Fog edits as commands on a real undo manager: live steps replace the fog object, the
// committed value is one undo step from the state before the gesture, and the fog object
// always sits at its fixed paths.

#include "app/core/commands/fog_edit.h"

#include "app/core/commands/i_command.h"

#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/path.h"
#include "scenix/scenix.h"
#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sp = scenix::params;

// Path of the fog's transform node directly under the root; the many-edits test looks it up to
// check the transform is still at that path after five different edits.
const scenix::path_t transform_path{"Fog Transform"};
// Two-level path to the fog node under its transform; scattering() reads the medium of whatever
// node find_path_node returns here.
const scenix::path_t end_path{"Fog Transform", "Fog End"};

// Gives -1 when the command does not answer the app::iid_command query, so such a command still
// takes a slot in executed or recorded instead of being dropped.
int flags_of(const plexo::iptr<command::i_command_t>& command)
{
    const auto flags = plexo::iptr<app::i_command_t>::query(command, app::iid_command);
    return flags ? flags->get_flags() : -1;
}

// The main window's part: executes and records on an undo manager, keeps the flags, and
// can decline executions from the n-th on (the long-render question answered No).
struct document_t : app::command_target_t {
    // EXPECT_TRUE reports a failed manager creation but lets construction go on; the graph is
    // created and initialised before any test can step the fog edit.
    document_t()
    {
        EXPECT_TRUE(command::create_command_manager({}, command::iid_command_manager, manager.out()));
        graph = scenix::create_scenix();
        graph->init();
    }
    // The flags are logged before the decline check, so a refused command still shows in executed.
    // The count includes the current call: with decline_from = 3 the first two calls run and the
    // third is refused.
    bool execute_command(const plexo::iptr<command::i_command_t>& command) override
    {
        executed.push_back(flags_of(command));
        if (int(executed.size()) >= decline_from)
            return false;
        manager->execute(command, {});
        return true;
    }
    // Records on the manager without executing, for a committed step whose effect live steps have
    // already put into the scene.
    void record_command(const plexo::iptr<command::i_command_t>& command) override
    {
        recorded.push_back(flags_of(command));
        manager->record(command, {});
    }
    // Goes through execute_command so a decline and the executed log apply here too; it records
    // only when that ran. The manager sees execute and record as two separate calls.
    bool execute_and_record_command(const plexo::iptr<command::i_command_t>& command) override
    {
        if (!execute_command(command))
            return false;
        recorded.push_back(flags_of(command));
        manager->record(command, {});
        return true;
    }

    // Each value is sent as a live step, then the last value is sent again as the final one,
    // stopping at the first refused step. For {0.02, 0.05, 0.1} the first test expects three
    // executes and a single record, so the repeated final value executes nothing. values.back()
    // needs at least one value.
    bool drag(const plexo::ustring& name, const std::vector<float>& values)
    {
        for (float v : values)
            if (!edit.step(graph, name, v, false, *this))
                return false;
        return edit.step(graph, name, values.back(), true, *this);
    }

    // Looks up name in the map stored under _scene_ in the graph parameters. It gives fallback
    // when there are no parameters, no _scene_ entry or no such key; boost::any_cast throws if the
    // stored value is not a float.
    float stored(const plexo::ustring& name, float fallback = -1.0f) const
    {
        const auto params = graph->get_params();
        if (!params || !params->get().count(sp::_scene_))
            return fallback;
        const auto scene = boost::any_cast<plexo::any_map>(params->get().at(sp::_scene_));
        const auto it = scene.find(name);
        return it == scene.end() ? fallback : boost::any_cast<float>(it->second);
    }
    // The scattering of the fog object's medium, or -1 without a fog object.
    float scattering() const
    {
        // A null result means no fog node at end_path, which the tests read as -1.
        const auto sphere = scenix::find_path_node(graph, end_path);
        if (!sphere)
            return -1.0f;
        // at() throws if the fog material has no _medium_ entry.
        const auto medium = boost::any_cast<plexo::any_map>(sphere->get_material()->get().at(sp::_medium_));
        return boost::any_cast<scenix::math::vec3f>(medium.at(sp::_sigma_s_))[0];
    }
    // Every path node whose path starts with "Fog Transform" under the root.
    std::size_t fog_transforms() const
    {
        std::size_t n = 0;
        // The prefix test also matches a root child named with extra text after "Fog Transform",
        // so a second transform left behind by an edit would raise the count above 1.
        for (const auto& node : *graph->get_path_nodes())
            if (node->get_path().size() == 1 && node->get_path()[0].string().rfind("Fog Transform", 0) == 0)
                ++n;
        return n;
    }

    // A real undo manager, so undo and redo in the tests replay the commands the fog edit built.
    plexo::iptr<command::i_command_manager_t> manager;
    plexo::iptr<scenix::i_scenix_t> graph;
    app::fog_edit_t edit;
    // Flags of each execute call in call order, declined calls included; recorded holds the flags
    // of each record call.
    std::vector<int> executed;
    std::vector<int> recorded;
    // Far above any call count a test reaches, so by default nothing is declined.
    int decline_from = 1 << 30;
};

// Undo must take out the fog nodes the drag added and restore the parameters to having no fog
// density at all, shown by stored() falling back to -1.
TEST(FogEdit, ADragIsLiveStepsAndOneUndoStepThatRemovesWhatItAdded)
{
    document_t doc;
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.02f, 0.05f, 0.1f}));
    // The final step repeats 0.1, the value already in force, so it adds no fourth execute.
    EXPECT_EQ(doc.executed, (std::vector<int>{0x21, 0x21, 0x21}));
    EXPECT_EQ(doc.recorded, (std::vector<int>{0x1223}));
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_density_), 0.1f);
    // A density of 0.1 reads back as a scattering of 0.01; the other tests expect the same
    // one-to-ten ratio (0.05 gives 0.005, 0.3 gives 0.03).
    EXPECT_FLOAT_EQ(doc.scattering(), 0.01f);
    // Kept so that redo can be checked to bring back nodes equal to the ones the drag ended with.
    const auto end_nodes = app::find_fog_nodes(doc.graph);

    doc.manager->undo();
    EXPECT_TRUE(app::find_fog_nodes(doc.graph).empty());
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_density_), -1.0f) << "the parameters from before the drag";
    doc.manager->redo();
    EXPECT_EQ(app::find_fog_nodes(doc.graph), end_nodes);
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_density_), 0.1f);
}

TEST(FogEdit, UndoBringsBackTheFogThatWasThereBeforeTheGesture)
{
    document_t doc;
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.05f}));
    const auto first_fog = app::find_fog_nodes(doc.graph);
    ASSERT_FALSE(first_fog.empty());
    // The second drag replaces the first fog; its one recorded step must undo to the first drag's
    // nodes, not merely to equal values.
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.1f, 0.2f}));
    EXPECT_FLOAT_EQ(doc.scattering(), 0.02f);

    doc.manager->undo();
    EXPECT_EQ(app::find_fog_nodes(doc.graph), first_fog) << "the very object from before the drag";
    EXPECT_FLOAT_EQ(doc.scattering(), 0.005f);
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_density_), 0.05f);
    // A single transform after undo shows the replaced fog did not leave its own transform behind.
    EXPECT_EQ(doc.fog_transforms(), 1u);
    // A second undo takes away the first drag as well, and two redos run both drags again up to a
    // density of 0.2.
    doc.manager->undo();
    EXPECT_TRUE(app::find_fog_nodes(doc.graph).empty());
    doc.manager->redo();
    doc.manager->redo();
    EXPECT_FLOAT_EQ(doc.scattering(), 0.02f);
}

TEST(FogEdit, ManyEditsLeaveOneFogTransformAtItsPath)
{
    document_t doc;
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.1f}));
    ASSERT_TRUE(doc.drag(sp::_fog_start_, {0.2f, 0.4f, 0.6f}));
    ASSERT_TRUE(doc.drag(sp::_fog_end_, {900.0f, 800.0f}));
    ASSERT_TRUE(doc.drag(sp::_fog_albedo_, {0.3f}));
    // Colour is a vec3f, which drag() cannot send, so its live and final steps are called
    // directly.
    ASSERT_TRUE(doc.edit.step(doc.graph, sp::_fog_color_, scenix::math::vec3f(1, 0.5f, 0.5f), false, doc));
    ASSERT_TRUE(doc.edit.step(doc.graph, sp::_fog_color_, scenix::math::vec3f(1, 0.5f, 0.5f), true, doc));
    EXPECT_EQ(doc.fog_transforms(), 1u);
    EXPECT_TRUE(scenix::find_path_node(doc.graph, transform_path));
    // Three fog nodes and three path nodes in the whole graph: after five kinds of edit, the fog's
    // nodes are all there is.
    EXPECT_EQ(app::find_fog_nodes(doc.graph).size(), 3u);
    EXPECT_EQ(doc.graph->get_path_nodes()->size(), 3u);
    // Five recorded steps, one per edit above; undoing all of them must leave a graph with no path
    // nodes.
    for (int i = 0; i < 5; ++i)
        doc.manager->undo();
    EXPECT_TRUE(app::find_fog_nodes(doc.graph).empty());
    EXPECT_EQ(doc.graph->get_path_nodes()->size(), 0u);
}

// At density zero the fog object goes away, but later edits are still stored as parameters without
// bringing it back.
TEST(FogEdit, DensityZeroStoresTheParametersAndRemovesTheFog)
{
    document_t doc;
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.1f}));
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.0f}));
    EXPECT_TRUE(app::find_fog_nodes(doc.graph).empty());
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_density_), 0.0f);
    ASSERT_TRUE(doc.drag(sp::_fog_end_, {500.0f}));
    EXPECT_TRUE(app::find_fog_nodes(doc.graph).empty());
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_end_), 500.0f);
}

// A final step with no live steps before it executes and records the same command, seen as one
// entry with the same flags in both lists.
TEST(FogEdit, ALoneCommittedValueIsOneExecutedAndRecordedStep)
{
    document_t doc;
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.1f}));
    doc.executed.clear();
    doc.recorded.clear();
    // The value in force again: nothing at all.
    EXPECT_TRUE(doc.edit.step(doc.graph, sp::_fog_density_, 0.1f, true, doc));
    EXPECT_TRUE(doc.executed.empty());
    EXPECT_TRUE(doc.edit.step(doc.graph, sp::_fog_density_, 0.3f, true, doc));
    EXPECT_EQ(doc.executed, (std::vector<int>{0x1223}));
    EXPECT_EQ(doc.recorded, (std::vector<int>{0x1223}));
    EXPECT_FLOAT_EQ(doc.scattering(), 0.03f);
    // One undo goes from 0.03 back to 0.01, and the fog is still one transform.
    doc.manager->undo();
    EXPECT_FLOAT_EQ(doc.scattering(), 0.01f);
    EXPECT_EQ(doc.fog_transforms(), 1u);
}

TEST(FogEdit, ADeclinedStepEndsTheGestureKeepingWhatWasAppliedAsOneStep)
{
    document_t doc;
    // The third execute call is refused: 0.1 and 0.2 run, the live step at 0.3 is declined, and
    // the final 0.4 is never sent.
    doc.decline_from = 3;
    EXPECT_FALSE(doc.drag(sp::_fog_density_, {0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FALSE(doc.edit.dragging());
    // The gesture still ends with one recorded step, holding the 0.2 that was applied rather than
    // the declined 0.3.
    EXPECT_EQ(doc.recorded, (std::vector<int>{0x1223}));
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_density_), 0.2f);
    EXPECT_FLOAT_EQ(doc.scattering(), 0.02f);
    doc.manager->undo();
    EXPECT_TRUE(app::find_fog_nodes(doc.graph).empty());
    EXPECT_FLOAT_EQ(doc.stored(sp::_fog_density_), -1.0f);
}

TEST(FogEdit, DragsBackToTheStartAndTypedEditsUndoAndRedoToTheExactScene)
{
    document_t doc;
    struct state_t {
        scenix::path_node_set_t nodes;
        scenix::map_ptr params;
    };
    // Records the fog node set and the graph parameters at one moment, for comparison after each
    // undo and redo.
    const auto state = [&] { return state_t{app::find_fog_nodes(doc.graph), doc.graph->get_params()}; };
    const auto expect_state = [&](const state_t& want, const std::string& where) {
        EXPECT_EQ(app::find_fog_nodes(doc.graph), want.nodes) << where;
        EXPECT_EQ(doc.graph->get_params(), want.params) << where;
        // At most one fog transform, since states without fog have none.
        EXPECT_LE(doc.fog_transforms(), 1u) << where;
    };
    // A typed value is a single final step with no live steps before it.
    const auto typed = [&](float density) { return doc.edit.step(doc.graph, sp::_fog_density_, density, true, doc); };

    // Each recorded edit, with a drag back to its value after the typed ones.
    std::vector<state_t> states{state()};
    ASSERT_TRUE(typed(0.1f));
    states.push_back(state());
    // This drag goes away and back to 0.1, the value in force, so it must record nothing and leave
    // the scene equal to the state after the typed edit.
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.3f, 0.2f, 0.1f}));
    expect_state(states.back(), "a drag back to the typed value");
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.4f, 0.5f}));
    states.push_back(state());
    ASSERT_TRUE(typed(0.7f));
    states.push_back(state());
    ASSERT_TRUE(doc.drag(sp::_fog_density_, {0.9f, 0.7f}));
    expect_state(states.back(), "a drag back to the second typed value");
    ASSERT_TRUE(doc.drag(sp::_fog_end_, {700.0f, 800.0f}));
    states.push_back(state());
    // Four recorded steps: typed 0.1, the drag to 0.5, typed 0.7 and the fog end drag. With the
    // starting state that makes five states.
    ASSERT_EQ(doc.recorded.size(), 4u) << "nothing recorded for the drags back";

    // Two rounds check that undo and redo still restore the same scenes after a full redo.
    for (int round = 0; round < 2; ++round) {
        // Undo number i goes from states[i] back to states[i - 1]; the loop stops at 1 because
        // states[0] has nothing before it.
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            ASSERT_NO_THROW(doc.manager->undo());
            expect_state(states[i - 1], "undo to state " + std::to_string(i - 1));
        }
        for (std::size_t i = 1; i < states.size(); ++i) {
            ASSERT_NO_THROW(doc.manager->redo());
            expect_state(states[i], "redo to state " + std::to_string(i));
        }
    }
}

} // namespace
