// The "Position Asset" dialog when the main window refuses its opening command (the user
// declined to restart a long render): nothing placed, nothing recorded, nothing to show.

#include "app/tools/asset_drop_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/document_settings.h"
#include "app/core/scene_graph_test_support.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

namespace {

using namespace graph_test;

// Every execute request, plain or with recording, is counted in `asked` and refused with false,
// and every record request is counted in `recorded`; the test reads the dialog's whole reaction
// from these two counters.
struct refusing_host_t : app::editor_host_t {
    bool execute_command(const plexo::iptr<command::i_command_t>&) override
    {
        ++asked;
        return false;
    }
    void record_command(const plexo::iptr<command::i_command_t>&) override { ++recorded; }
    bool execute_and_record_command(const plexo::iptr<command::i_command_t>&) override
    {
        ++asked;
        return false;
    }
    const app::ui_style_t& editor_style() const override { return style; }

    app::ui_style_t style;
    int asked = 0, recorded = 0;
};

TEST(AssetDropDialog, ADeclinedOpeningPlacesAndRecordsNothing)
{
    wxFrame* parent = wxtest::make_frame();
    app::app_manager_t manager{nullptr};
    manager.scene_graph = scenix::create_scenix();
    manager.scene_graph->init();
    // The selected box gives the test a selection to compare at the end: a refused opening must
    // leave it exactly as it was.
    const auto kept = add_box(manager.scene_graph, path({"Box"}));
    manager.set_selection({kept});
    // The instance is built but never added to the graph, so in_graph() at the end shows whether
    // anything placed it.
    const auto instance =
        manager.scene_graph->make_path_node(path({"i"}), scenix::create_asset_node(manager.scene_graph->make_params({}), 1, 0, 0, {}, {},
                                                                                   scenix::matrix_t{}, false));
    refusing_host_t host;
    vorta::ray ray;
    ray.direction = vec3f(0.f, 0.f, -1.f);
    vorta::hit_t hit;
    hit.position = vec3f(0.f, 0.f, 0.f);
    hit.normal = vec3f(0.f, 0.f, 1.f);
    {
        // Constructing the dialog sends its opening command; the inner scope destroys the dialog
        // before the checks below, so those checks also cover what closing does.
        app::AssetDropDlg dialog(parent, &manager, host, app::make_default_placement_params(), ray, hit, instance, {instance},
                                 scenix::box_t{vec3f(-1.f), vec3f(1.f)}, "Position Asset", wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_DIALOG_STYLE);
        EXPECT_FALSE(dialog.is_placed());
        EXPECT_EQ(host.asked, 1);
    }
    // Still out of the graph: the refusal returned false, so the dialog never placed the instance.
    EXPECT_FALSE(instance->in_graph());
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{kept});
    EXPECT_EQ(host.recorded, 0);
    EXPECT_EQ(host.asked, 1) << "closing sends no removal for what was never added";
    wxtest::destroy_now(parent);
}

} // namespace
