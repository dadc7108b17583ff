// A gizmo drag against a renderer whose rays are straight lines along +y: the grab point,
// the live steps and the one undo step, and the steps that must change nothing.

#include "app/viewport/gizmo_ui_status.h"

#include "app/core/application/app_manager.h"
#include "app/core/scene_graph_test_support.h"

#include "plexo/any_compare.h"
#include "scenix/factory.h"
#include "scenix/values.h"
#include "support/recording_renderer.h"

#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace graph_test;
using scenix::math::vec2f;
using scenix::math::vec3f;

// Film x in [0, 1] maps to world x in [-5, 5]; rays run along +y, along +x in the bottom
// tenth of the image.
class parallel_rays_renderer : public test_support::recording_renderer {
public:
    vorta::ray generate_ray(const vorta::math::vec<float, 2>& film, const vorta::math::vec<float, 2>&, float, int) override
    {
        vorta::ray r;
        r.origin = {film[0] * 10.f - 5.f, -10.f, 5.f - film[1] * 10.f};
        r.direction = film[1] > 0.9f ? vec3f(1.f, 0.f, 0.f) : vec3f(0.f, 1.f, 0.f);
        return r;
    }
};

struct recording_target_t : app::command_target_t {
    recording_target_t() { EXPECT_TRUE(command::create_command_manager({}, command::iid_command_manager, manager.out())); }
    bool execute_command(const plexo::iptr<command::i_command_t>& command) override
    {
        ++executed;
        manager->execute(command, {});
        return true;
    }
    void record_command(const plexo::iptr<command::i_command_t>& command) override
    {
        ++recorded;
        manager->record(command, {});
    }
    bool execute_and_record_command(const plexo::iptr<command::i_command_t>& command) override
    {
        if (!execute_command(command))
            return false;
        record_command(command);
        return true;
    }
    plexo::iptr<command::i_command_t> manager_undo() { return manager->peek_undo(); }
    plexo::iptr<command::i_command_manager_t> manager;
    int executed = 0;
    int recorded = 0;
};

class GizmoDrag : public testing::Test {
protected:
    void SetUp() override
    {
        graph->init();
        holder = add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Holder")}},
                                                               {{sp::_xform_type_, sp::_srt_},
                                                                {sp::_translation_, vec3f(0.f, 0.f, 0.f)},
                                                                {sp::_rotation_, vec3f(0.f, 0.f, 0.f)},
                                                                {sp::_scale_, vec3f(1.f, 1.f, 1.f)}},
                                                               1, 0, 0));
        manager.scene_graph = graph;
        manager.renderer = plexo::iptr<vorta::i_renderer_t>(new parallel_rays_renderer);
        manager.selection = {holder};
        gizmo = std::make_shared<app::gizmo_state_t>();
        before = holder->get_transform_params()->get();
    }
    vec3f translation() const { return scenix::get(holder->get_transform_params()->get(), sp::_translation_, 0.f, vec3f(9.f)); }
    bool unchanged() const
    {
        const auto& now = holder->get_transform_params()->get();
        return !plexo::any_map_less(now, before) && !plexo::any_map_less(before, now);
    }

    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    app::app_manager_t manager{nullptr};
    recording_target_t target;
    scenix::path_node_ptr holder;
    std::shared_ptr<app::gizmo_state_t> gizmo;
    plexo::any_map before;
};

TEST_F(GizmoDrag, TheXArrowMovesAlongXLiveAndRecordsOneStep)
{
    gizmo->hovered = 0;
    {
        const auto drag = app::gizmo_ui_status_t::create(&manager, target, gizmo, vec2f(0.5f, 0.5f), vec3f(0.f, 0.f, 0.f));
        EXPECT_FLOAT_EQ(drag->grab[0], 0.f);
        drag->drag(vec2f(0.6f, 0.5f), vec2f(10.f, 0.f), 1.f);
        EXPECT_NEAR(translation()[0], 1.f, 1e-5f);
        EXPECT_NEAR(gizmo->center[0], 1.f, 1e-5f) << "the handle follows";
        drag->drag(vec2f(0.7f, 0.5f), vec2f(10.f, 0.f), 0.1f);
        EXPECT_NEAR(translation()[0], 1.1f, 1e-5f) << "Tab: a tenth of the way";
        EXPECT_TRUE(drag->changed);
        EXPECT_EQ(target.executed, 2);
        EXPECT_EQ(target.recorded, 0) << "live steps are not recorded";
    }
    EXPECT_EQ(target.recorded, 1);
    target.manager->undo();
    EXPECT_TRUE(unchanged());
}

TEST_F(GizmoDrag, StepsThatCannotMoveLeaveNoUndoStep)
{
    struct case_t {
        const char* name;
        int handle;
        vec2f from, to;
        float factor;
        bool runs; // a command was executed (and `changed` set)
    };
    const case_t cases[] = {
        // Every ray runs along the y arrow: no nearest point, so the grab point stays.
        {"ray parallel to the arrow", 1, {0.5f, 0.5f}, {0.6f, 0.4f}, 1.f, true},
        // The ray turns parallel to the x arrow mid-drag: the step is zero, not a jump back
        // to the origin.
        {"ray turning parallel", 0, {0.6f, 0.5f}, {0.7f, 0.95f}, 1.f, true},
        // A non-finite step would write a non-finite transform: no command at all.
        {"non-finite factor", 0, {0.5f, 0.5f}, {0.6f, 0.4f}, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        target.executed = target.recorded = 0;
        gizmo->hovered = c.handle;
        {
            const auto drag = app::gizmo_ui_status_t::create(&manager, target, gizmo, c.from, vec3f(0.f, 0.f, 0.f));
            drag->drag(c.to, vec2f(10.f, 10.f), c.factor);
            EXPECT_EQ(drag->changed, c.runs);
            EXPECT_EQ(target.executed, c.runs ? 1 : 0);
            EXPECT_TRUE(unchanged());
        }
        EXPECT_EQ(target.recorded, 0);
    }
}

TEST_F(GizmoDrag, TheCubesScaleAboutTheCentreByTheGrabDistanceRatio)
{
    gizmo->hovered = 9;
    {
        // Grab one unit right of the centre, drag to two units: twice the size.
        const auto drag = app::gizmo_ui_status_t::create(&manager, target, gizmo, vec2f(0.6f, 0.5f), vec3f(1.f, 0.f, 0.f));
        drag->drag(vec2f(0.7f, 0.5f), vec2f(10.f, 0.f), 1.f);
    }
    const vec3f scale = scenix::get(holder->get_transform_params()->get(), sp::_scale_, 0.f, vec3f(0.f));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(scale[i], 2.f, 1e-4f);
    EXPECT_EQ(target.recorded, 1);
}

} // namespace
