// The outliner on the real main window with a running document of two imported models:
// what the tree shows, lazy expansion, selection, rename, the context menu and the key
// filter's shortcuts, following the graph between rebuilds, and the selection manager's
// saved selections through a project file.

#include "app/outliner/outliner.h"

#include "app/core/commands/command_hub.h"
#include "app/core/commands/multi_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/assets/model_placement.h"
#include "app/core/outliner/outliner_items.h"
#include "app/core/document/param_access.h"
#include "app/core/application/recent_files.h"
#include "app/core/scene_graph_test_support.h"
#include "app/core/outliner/selection_groups.h"
#include "app/core/assets/model_placement.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/main_frame_test_support.h"
#include "app/ui/selection_popup.h"
#include "app/outliner/selection_manager.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"

#include "support/two_instance_gltf.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace dk = app::document_key;
namespace vp = vorta::params;
using namespace graph_test;
using set_t = scenix::path_node_set_t;

// A model of one box (half size 40, centred at x on the x axis) under "Body", a camera
// under "Cam" and a point light under "Lamp".
std::string box_model(float x)
{
    // Eight corners, one for each i from 0 to 7: bit k of i picks +40 or -40 on axis k, and only
    // the x axis is shifted by x. For i = 5 and x = -70 the corner is (-30, -40, 40).
    std::vector<float> positions;
    for (int i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
            positions.push_back((i >> axis & 1 ? 40.f : -40.f) + (axis == 0 ? x : 0.f));
    // Twelve triangles, two per face, as 36 16-bit indices.
    const std::vector<std::uint16_t> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // 24 floats take 96 bytes and 36 indices take 72, so the buffer is 168 bytes and the indices
    // start at offset 96.
    const std::size_t position_bytes = positions.size() * 4, index_bytes = indices.size() * 2;
    std::vector<std::uint8_t> buffer(position_bytes + index_bytes);
    std::memcpy(buffer.data(), positions.data(), position_bytes);
    std::memcpy(buffer.data() + position_bytes, indices.data(), index_bytes);
    // Bounds of the x axis for the accessor's min and max, such as -110 and -30 for x = -70; the
    // other axes always run from -40 to 40.
    const std::string lo = std::to_string(x - 40.f), hi = std::to_string(x + 40.f);
    // The buffer is embedded as a base64 data URI, so the file needs no companion file. Component
    // types 5126 and 5123 are glTF's codes for float and unsigned short. The camera sits 400 along
    // z and the lamp 200 up y.
    return R"({
  "asset": {"version": "2.0"},
  "extensionsUsed": ["KHR_lights_punctual"],
  "extensions": {"KHR_lights_punctual": {"lights": [{"name": "Bulb", "type": "point", "color": [1, 1, 1], "intensity": 5}]}},
  "scene": 0,
  "scenes": [{"nodes": [0, 1, 2]}],
  "nodes": [{"name": "Body", "mesh": 0},
            {"name": "Cam", "camera": 0, "translation": [0, 0, 400]},
            {"name": "Lamp", "translation": [0, 200, 0], "extensions": {"KHR_lights_punctual": {"light": 0}}}],
  "cameras": [{"name": "Cam", "type": "perspective", "perspective": {"yfov": 0.7, "znear": 1}}],
  "meshes": [{"name": "Cube", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": )" +
           std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" + test_support::base64(buffer) +
           R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": )" +
           std::to_string(position_bytes) + R"(}, {"buffer": 0, "byteOffset": )" + std::to_string(position_bytes) +
           R"(, "byteLength": )" + std::to_string(index_bytes) + R"(}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3", "min": [)" +
           lo + R"(, -40, -40], "max": [)" + hi + R"(, 40, 40]},
                {"bufferView": 1, "componentType": 5123, "count": 36, "type": "SCALAR"}]
})";
}

// Each test runs on the real main window with a renderer, a document holding two models, and the
// outliner open; steps and boxes record what the tests observe.
class OutlinerWindow : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // A fresh folder for each run holds the model files and any saved project; TearDown
        // removes it.
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_outliner_%%%%-%%%%");
        fs::create_directories(folder);
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        // Stops SetUp if the helper's own assertions failed.
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(640, 480)));
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        // The document settings change between lock and unlock of the renderer, as do the model
        // imports below.
        manager.renderer->lock();
        // An albedo renderer at 64 x 48.
        manager.set_document_params(
            {{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(64, 48)}}}});
        manager.renderer->unlock({}, true);
        for (const char* name : {"left", "right"}) {
            // left gets its box at x = -70 and right at 70, so they span -110 to -30 and 30 to 110
            // and do not meet.
            fs::ofstream(folder / (std::string(name) + ".gltf")) << box_model(name[0] == 'l' ? -70.f : 70.f);
            manager.renderer->lock();
            // The import runs under the renderer lock, and its result is asserted only after
            // unlock, so a failure never leaves the renderer locked.
            const bool added = app::add_model_to_scene(manager.scene_graph, folder / (std::string(name) + ".gltf"), {});
            manager.renderer->unlock({}, false);
            ASSERT_TRUE(added);
        }
        // The models are found under paths named after their files.
        left = scenix::find_path_node(manager.scene_graph, path({"left"}));
        right = scenix::find_path_node(manager.scene_graph, path({"right"}));
        ASSERT_TRUE(left && right);

        // The outliner is made after the models are in the graph, and it is registered with the
        // manager before it is shown.
        outliner = new app::Outliner(frame, &manager, "Outliner", wxPoint(680, 20), wxSize(300, 500), wxDEFAULT_FRAME_STYLE);
        manager.outliner = outliner;
        frame->show_outliner();
        ASSERT_TRUE(wxtest::wait_until([&] { return outliner->IsShownOnScreen(); }));
        // Every executed command adds its flags to steps; this is how the tests count selection,
        // rename, hide and delete steps.
        frame->command_manager->add_after_execute(
            [this](const plexo::iptr<command::i_command_t>& c, const plexo::iptr<plexo::i_context_t>&) {
                steps.push_back(app::command_flags_of(c));
            });
        // Message boxes are stubbed: each becomes "caption: message" in boxes and answers OK.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back((caption + ": " + message).utf8_string());
            return wxOK;
        });
        // The refreshes the new document queued run now, not under a test's feet.
        wxtest::pump(200);
    }
    void TearDown() override
    {
        // The handlers are restored first, and the renderer is stopped and joined before the frame
        // goes.
        app::set_message_box_handler(previous_box);
        app::set_popup_menu_handler({});
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        // The outliner and the selection manager are children of the frame, so the manager's
        // pointers to them are cleared before the frame is destroyed.
        manager.outliner = nullptr;
        manager.selection_manager = nullptr;
        wxtest::destroy_now(frame);
        fs::remove_all(folder);
    }

    wxDataViewTreeCtrl& tree() const { return *outliner->tree; }
    // What the control sends when the user opens a container whose children are not read:
    // it asks first, and that is the only event it sends for a container without children.
    // The outliner reads them then, and the item must end expanded.
    void expand(const wxDataViewItem& item)
    {
        // Sends only the expanding event, as the control does; the outliner must load the children
        // and expand the item itself.
        wxDataViewEvent asking(wxEVT_DATAVIEW_ITEM_EXPANDING, &tree(), item);
        tree().ProcessWindowEvent(asking);
        EXPECT_TRUE(wxtest::wait_until([&] { return tree().IsExpanded(item); }, 3000)) << tree().GetItemText(item).utf8_string();
    }
    // The single top-level item, labelled Scene.
    wxDataViewItem scene_item() const { return tree().GetNthChild(wxDataViewItem(), 0); }
    std::vector<wxDataViewItem> children(const wxDataViewItem& parent) const
    {
        std::vector<wxDataViewItem> out;
        for (int i = 0; i < tree().GetChildCount(parent); ++i)
            out.push_back(tree().GetNthChild(parent, unsigned(i)));
        return out;
    }
    std::vector<std::string> texts(const wxDataViewItem& parent) const
    {
        std::vector<std::string> out;
        for (const wxDataViewItem& item : children(parent))
            out.push_back(tree().GetItemText(item).utf8_string());
        return out;
    }
    // The texts of the children as the control shows them, top to bottom.
    std::vector<std::string> shown_texts(const wxDataViewItem& parent) const
    {
        // Sorting rows by the top of their rectangle gives the order on screen; the test of
        // inserted containers compares this order instead of the store's order.
        std::vector<std::pair<int, std::string>> rows;
        for (const wxDataViewItem& item : children(parent))
            rows.emplace_back(tree().GetItemRect(item).y, tree().GetItemText(item).utf8_string());
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(row.second);
        return out;
    }
    wxDataViewItem child(const wxDataViewItem& parent, const std::string& text) const
    {
        for (const wxDataViewItem& item : children(parent))
            if (tree().GetItemText(item).utf8_string() == text)
                return item;
        // An invalid item when no child has the text; the tests compare against it or assert on
        // it.
        return {};
    }
    scenix::path_node_ptr place_of(const wxDataViewItem& item) const
    {
        // Items carrying no OutlinerData give nullptr.
        const auto* data = dynamic_cast<app::OutlinerData*>(tree().GetItemData(item));
        return data ? data->path_node : nullptr;
    }
    // The texts the control shows selected, sorted.
    std::vector<std::string> selected_texts() const
    {
        // Sorted afterwards, so the check does not depend on selection order.
        wxDataViewItemArray chosen;
        tree().GetSelections(chosen);
        std::vector<std::string> out;
        for (const wxDataViewItem& item : chosen)
            out.push_back(tree().GetItemText(item).utf8_string());
        std::sort(out.begin(), out.end());
        return out;
    }
    void menu(int id)
    {
        // A menu command sent to the frame, as from its menu bar; the tests use it for Undo.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // Selects the items in the control and reports it as the control does.
    void choose(const std::vector<wxDataViewItem>& items)
    {
        wxDataViewItemArray selection;
        for (const wxDataViewItem& item : items)
            selection.push_back(item);
        // The programmatic selection is followed by a hand-made event, since the outliner acts on
        // the event; an empty list sends the event with an invalid item.
        tree().SetSelections(selection);
        wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, &tree(), items.empty() ? wxDataViewItem() : items.front());
        tree().ProcessWindowEvent(event);
    }
    // The number of non-zero and total values in the mask the canvas draws.
    std::pair<std::size_t, std::size_t> mask_coverage(std::vector<std::uint8_t>* copy = nullptr)
    {
        // Stays {0, 0} when the frame draws no mask.
        std::pair<std::size_t, std::size_t> out{0, 0};
        frame->draw_viewport_frame([&](const app::canvas_frame_t& f) {
            if (!f.selection_mask)
                return;
            // The mask size is width times height, one byte per pixel.
            const std::size_t n = std::size_t(f.selection_mask_size[0]) * std::size_t(f.selection_mask_size[1]);
            out.second = n;
            out.first = std::size_t(std::count_if(f.selection_mask, f.selection_mask + n, [](std::uint8_t v) { return v != 0; }));
            if (copy)
                copy->assign(f.selection_mask, f.selection_mask + n);
        });
        return out;
    }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Outliner* outliner = nullptr;
    fs::path folder;
    scenix::path_node_ptr left, right;
    // Flags of every executed command, in order.
    std::vector<int> steps;
    std::vector<std::string> boxes;
    // The handler replaced in SetUp, put back in TearDown.
    app::message_box_handler_t previous_box;
};

TEST_F(OutlinerWindow, TheTreeShowsTheModelsWithoutCamerasAndLightsAndReloadsOnExpansion)
{
    // Exactly one top-level item.
    ASSERT_EQ(tree().GetChildCount(wxDataViewItem()), 1);
    EXPECT_EQ(tree().GetItemText(scene_item()), "Scene");
    EXPECT_TRUE(tree().IsExpanded(scene_item()));
    EXPECT_EQ(texts(scene_item()), (std::vector<std::string>{"left", "right"}))
        << "two main assets by name; the document's camera holder has no item";

    // The model's level: its camera and light holders are in the graph but not in the tree.
    const wxDataViewItem model = child(scene_item(), "left");
    ASSERT_TRUE(model.IsOk());
    // The item's data links back to the model's path node.
    EXPECT_EQ(place_of(model), left);
    // It is a container before any child has been read.
    EXPECT_TRUE(tree().IsContainer(model));
    expand(model);
    // Under the model is the file's own root.
    EXPECT_EQ(texts(model), std::vector<std::string>{"ROOT"}) << "the file's own root node";
    EXPECT_TRUE(tree().IsExpanded(model)) << "read while expanding: the control expands onto them";
    const wxDataViewItem file_root = child(model, "ROOT");
    expand(file_root);
    int holders = 0;
    // The graph holds camera and light holders under the file root, while the tree shows only
    // Body.
    for (const auto& p : scenix::find_child_path_nodes(manager.scene_graph, place_of(file_root)->get_path()))
        holders += p->is_camera_transform() || p->is_light_transform();
    EXPECT_EQ(holders, 2) << "the model brought a camera and a light";
    EXPECT_EQ(texts(file_root), std::vector<std::string>{"Body"});

    // Collapse drops the children; meanwhile Body is renamed and gets a child; the next
    // expansions show both.
    const scenix::path_node_ptr body = place_of(child(file_root, "Body"));
    ASSERT_TRUE(body);
    // Collapsing drops the loaded children, and the wait confirms it.
    tree().Collapse(model);
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetChildCount(model) == 0; }));
    const auto& graph = manager.scene_graph;
    // The rename and the new child happen under the renderer lock, with no notice to the outliner.
    manager.renderer->lock();
    body->set_local_params(graph->make_params({{sp::_name_, std::string("Hull")}}));
    add(graph, scenix::create_sphere_path_node(graph, body->get_path(), {{sp::_name_, std::string("Buoy")}}, {}));
    manager.renderer->unlock({}, false);
    expand(model);
    expand(child(model, "ROOT"));
    // The reload reads the new name, so the former Body is now found as Hull.
    const wxDataViewItem hull = child(child(model, "ROOT"), "Hull");
    ASSERT_TRUE(hull.IsOk()) << "the new name";
    expand(hull);
    // Hull has two children, one of them the added sphere Buoy.
    EXPECT_EQ(texts(hull).size(), 2u);
    EXPECT_NE(child(hull, "Buoy"), wxDataViewItem()) << "the new child";
}

TEST_F(OutlinerWindow, SelectingAnItemIsOneSelectionStepTheMaskFollowsAndTheTreeReselects)
{
    const wxDataViewItem model = child(scene_item(), "right");
    expand(model);
    const wxDataViewItem body = child(model, "ROOT");
    ASSERT_TRUE(body.IsOk());

    // A real click on the item.
    const wxRect rect = tree().GetItemRect(body);
    ASSERT_GT(rect.height, 0);
    // A point at most 30 pixels into the row and at its vertical middle, so the click lands on the
    // item.
    wxtest::click(&tree(), wxPoint(rect.x + std::min(rect.width / 2, 30), rect.y + rect.height / 2));
    set_t expected;
    // Selecting ROOT selects every path node below it in the graph.
    scenix::find_descendant_path_nodes(manager.scene_graph, place_of(body)->get_path(), false, {}, expected);
    ASSERT_TRUE(wxtest::wait_until([&] { return !manager.selection.empty(); }));
    EXPECT_EQ(manager.selection, expected);
    // One click is one command in the history, and it can be undone.
    EXPECT_EQ(steps, std::vector<int>{0x1A18});
    ASSERT_TRUE(frame->command_manager->peek_undo());

    std::vector<std::uint8_t> right_mask;
    const auto covered = mask_coverage(&right_mask);
    // More than 20 pixels but under half the picture are lit: the box shows without filling the
    // view.
    EXPECT_GT(covered.first, 20u) << "the mask shows the box";
    EXPECT_LT(covered.first, covered.second / 2);

    // The other model's box lies elsewhere in the picture.
    choose({child(scene_item(), "left")});
    std::vector<std::uint8_t> left_mask;
    EXPECT_GT(mask_coverage(&left_mask).first, 20u);
    ASSERT_EQ(left_mask.size(), right_mask.size());
    std::size_t both = 0;
    for (std::size_t i = 0; i < left_mask.size(); ++i)
        both += left_mask[i] && right_mask[i];
    // Fewer than a quarter of the right box's lit pixels are also lit for the left box.
    EXPECT_LT(both, covered.first / 4) << "the masks of the two boxes hardly overlap";

    // The tree re-selects what the selection now holds: the left model's loaded items.
    wxtest::pump(100);
    EXPECT_EQ(selected_texts(), std::vector<std::string>{"left"});

    // The Scene item stands for everything; an empty choice clears the selection.
    choose({scene_item()});
    const auto all = manager.scene_graph->get_path_nodes();
    EXPECT_EQ(manager.selection, set_t(all->begin(), all->end()));
    wxtest::pump(100);
    // Only the right model was expanded, so its ROOT is the only item below a model that is loaded
    // and can show selected.
    EXPECT_EQ(selected_texts(), (std::vector<std::string>{"ROOT", "left", "right"}));
    choose({});
    EXPECT_TRUE(manager.selection.empty());
    EXPECT_EQ(mask_coverage().first, 0u) << "no glow without a selection";
    // Four steps: the click, left, Scene and the empty choice.
    EXPECT_EQ(steps.size(), 4u);

    // Choosing what is selected already makes no step.
    choose({});
    EXPECT_EQ(steps.size(), 4u);
}

TEST_F(OutlinerWindow, SelectionEventsDuringTheTreesOwnUpdatesIssueNothing)
{
    const wxDataViewItem model = child(scene_item(), "left");
    expand(model);
    ASSERT_GT(tree().GetChildCount(model), 0);
    // Two items chosen at once are still one step.
    choose({model, child(model, "ROOT")});
    ASSERT_EQ(steps.size(), 1u);
    wxtest::pump(100);

    // The document's selection changes behind the tree's back, and a name too. Whatever
    // the control reports while the tree updates itself (here: a selection change reported
    // from inside each event the updates cause) must not come back as steps.
    int injected = 0;
    // Skips the event on, so other handlers still run. Only while the outliner reports that it is
    // updating does it fake a selection change from inside the update.
    const auto report_selection = [&](wxDataViewEvent& e) {
        e.Skip();
        if (!outliner->updating())
            return;
        ++injected;
        wxDataViewEvent changed(wxEVT_DATAVIEW_SELECTION_CHANGED, &tree(), e.GetItem());
        tree().ProcessWindowEvent(changed);
    };
    tree().Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, report_selection);
    tree().Bind(wxEVT_DATAVIEW_ITEM_EXPANDED, report_selection);
    // Kept to show that update_controls rebuilds exactly once.
    const std::size_t rebuilds = outliner->items().rebuild_count();
    // Set on the manager directly, not through a command, so it adds no step.
    manager.set_selection({right});
    right->set_local_params(manager.scene_graph->make_params({{sp::_name_, std::string("Aft")}}));
    // update_data refreshes the text in place, and the renamed item shows as selected.
    outliner->update_data();
    EXPECT_EQ(selected_texts(), std::vector<std::string>{"Aft"});
    const int during_data = injected;
    EXPECT_GT(during_data, 0) << "the text update reported a change";
    outliner->update_controls();
    wxtest::pump(100);
    EXPECT_GT(injected, during_data) << "the rebuild's expansion reported one";
    // Neither update turned the injected events into steps, and the selection stayed {right}.
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(manager.selection, set_t{right});
    EXPECT_EQ(outliner->items().rebuild_count(), rebuilds + 1);
}

TEST_F(OutlinerWindow, RenamingInPlaceIsOneStepAndUndoPutsTheTextBack)
{
    const wxDataViewItem model = child(scene_item(), "right");
    // The editor's end: the store takes the text and reports the change.
    const auto edit = [&](const wxString& text) {
        wxVariant value;
        value << wxDataViewIconText(text);
        // ChangeValue on the store is what the editor does when editing ends, and it reports the
        // change to the outliner.
        tree().GetStore()->ChangeValue(value, model, 0);
    };
    // The same text makes no step.
    edit("right");
    EXPECT_TRUE(steps.empty()) << "the same text is no rename";

    edit("Starboard");
    // One rename step.
    EXPECT_EQ(steps, std::vector<int>{0x800});
    EXPECT_EQ(app::outliner_name(right), "Starboard");
    // Undo restores the name, and the tree follows without a rename step of its own.
    menu(wxID_UNDO);
    EXPECT_EQ(app::outliner_name(right), "right");
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetItemText(model) == "right"; }));
    EXPECT_EQ(steps.size(), 1u) << "showing the old name again renames nothing";

    // A name that is not UTF-8 (from an imported file) shows replacement characters and
    // the shown text never turns into a rename.
    right->set_local_params(manager.scene_graph->make_params({{sp::_name_, std::string("R\xE9sum\xE9")}}));
    // The invalid bytes show as replacement characters.
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetItemText(model) == wxString(L"R\uFFFDsum\uFFFD"); }));
    // Refreshing the text must not write the shown text back: the stored name keeps its original
    // bytes and no step appears.
    outliner->update_data();
    wxtest::pump(50);
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(app::outliner_name(right), "R\xE9sum\xE9");
}

TEST_F(OutlinerWindow, CtrlHHidesTheChosenInstancesAndTheMenusDeleteRemovesTheirItems)
{
    // Installs the key filter whose Ctrl+H the test sends.
    mwtest::key_filter_t filter(manager);
    const wxDataViewItem model = child(scene_item(), "left");
    expand(model);
    ASSERT_GT(tree().GetChildCount(model), 0);
    choose({model});
    ASSERT_EQ(steps.size(), 1u);
    // Captured now, because the hide empties the selection.
    std::vector<scenix::path_node_ptr> instances(manager.selected_geometry_instances.begin(), manager.selected_geometry_instances.end());
    ASSERT_FALSE(instances.empty());

    tree().SetFocus();
    ASSERT_TRUE(wxtest::wait_until([&] {
        const wxWindow* focus = wxWindow::FindFocus();
        // Focus may sit on the tree or on a child window of it.
        return focus && (focus == &tree() || focus->GetParent() == &tree());
    }));
    wxUIActionSimulator sim;
    sim.Char('h', wxMOD_CONTROL);
    // The key press adds one step, the hide.
    ASSERT_TRUE(wxtest::wait_until([&] { return steps.size() == 2; }));
    for (const auto& instance : instances) {
        bool visible = true;
        ASSERT_TRUE(app::try_get_param(instance->get_params(), sp::_visible_, visible));
        EXPECT_FALSE(visible);
    }
    menu(wxID_UNDO);
    for (const auto& instance : instances) {
        bool visible = true; // an instance without the entry is visible
        app::try_get_param(instance->get_params(), sp::_visible_, visible);
        EXPECT_TRUE(visible) << "one Undo shows them all again";
    }

    // Delete with the selection emptied by the Hide: the main window's refusal.
    const auto delete_entry = [&](wxWindow&, wxMenu& menu, const wxPoint&) {
        const wxMenuItem* item = menu.FindItemByPosition(2);
        EXPECT_EQ(item->GetItemLabelText(), "Delete Selected Assets");
        EXPECT_EQ(menu.GetMenuItemCount(), 6u);
        return item->GetId();
    };
    app::set_popup_menu_handler(delete_entry);
    // The same context event is sent twice below, once with nothing chosen and once with the model
    // chosen.
    wxDataViewEvent context(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &tree(), model);
    choose({});
    const std::size_t before = steps.size();
    tree().ProcessWindowEvent(context);
    wxtest::pump(100);
    // The refusal shows as an error box and issues no step.
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: No asset selected. Please select one or more assets first."});
    EXPECT_EQ(steps.size(), before);

    // With the model chosen: one step removes it and its items; one Undo brings them back.
    choose({child(scene_item(), "left")});
    tree().ProcessWindowEvent(context);
    ASSERT_TRUE(wxtest::wait_until([&] { return texts(scene_item()) == std::vector<std::string>{"right"}; }));
    EXPECT_FALSE(left->in_graph());
    // Two steps: choosing left, then the delete.
    EXPECT_EQ(steps.size(), before + 2);
    menu(wxID_UNDO);
    // One Undo brings back both the model's item and its node.
    ASSERT_TRUE(wxtest::wait_until([&] { return texts(scene_item()) == std::vector<std::string>{"left", "right"}; }));
    EXPECT_TRUE(left->in_graph());
}

TEST_F(OutlinerWindow, ANodeCommandWithoutTheRebuildFlagShowsItsItemInOrderWithoutARebuild)
{
    const auto& graph = manager.scene_graph;
    const std::size_t rebuilds = outliner->items().rebuild_count();
    const auto sphere = scenix::create_sphere_path_node(graph, {}, {{sp::_name_, std::string("middle")}}, {});
    // A multi-command holding one node add, with flags 0x31, run and recorded by the frame.
    frame->execute_and_record_command(
        app::create_multi_command(&manager, {scenix::create_node_command(graph, scenix::node_command_add, {sphere})}, 0x31));
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetChildCount(scene_item()) == 3; }));
    // The new item comes after the two main assets.
    EXPECT_EQ(texts(scene_item()), (std::vector<std::string>{"left", "right", "middle"})) << "after the main assets";
    EXPECT_EQ(place_of(child(scene_item(), "middle")), sphere);
    // A second one goes in front of it: inserted between existing items, not appended.
    const auto first = scenix::create_sphere_path_node(graph, {}, {{sp::_name_, std::string("alpha")}}, {});
    frame->execute_and_record_command(
        app::create_multi_command(&manager, {scenix::create_node_command(graph, scenix::node_command_add, {first})}, 0x31));
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetChildCount(scene_item()) == 4; }));
    // alpha goes before middle, so the item is inserted, not appended.
    EXPECT_EQ(texts(scene_item()), (std::vector<std::string>{"left", "right", "alpha", "middle"}));
    // A container between two leaves shows between them: the control keeps the tree's order.
    const auto group = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("beta")}}, {}, 1, 0, 0);
    frame->execute_and_record_command(
        app::create_multi_command(&manager, {scenix::create_node_command(graph, scenix::node_command_add, {group})}, 0x31));
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetChildCount(scene_item()) == 5; }));
    wxtest::pump(100);
    // Compared in screen order, since a container among leaves must still show between alpha and
    // middle.
    EXPECT_EQ(shown_texts(scene_item()), (std::vector<std::string>{"left", "right", "alpha", "beta", "middle"}));
    menu(wxID_UNDO);
    menu(wxID_UNDO);
    menu(wxID_UNDO);
    // Three Undos remove all three nodes.
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetChildCount(scene_item()) == 2; }));
    EXPECT_EQ(texts(scene_item()), (std::vector<std::string>{"left", "right"}));
    // No rebuild happened anywhere: each item was added and removed in place.
    EXPECT_EQ(outliner->items().rebuild_count(), rebuilds);
}

TEST_F(OutlinerWindow, AProjectWithTwoSavedSelectionsShowsBothAndAChosenOneSelectsItsNodes)
{
    auto* selections = new app::SelectionManager(frame, &manager, "Selection Manager", wxPoint(680, 540), wxSize(300, 300),
                                                 wxDEFAULT_FRAME_STYLE);
    manager.selection_manager = selections;
    // Two saved selections, one per model, written into the project.
    manager.document_settings[dk::selections] =
        app::path_group_list_t{app::make_path_group("Left one", {path({"left"})}), app::make_path_group("Right one", {path({"right"})})};
    const fs::path project = folder / "two.lxp";
    manager.save_scene(project);

    // Another document first, so the rows must come from the file.
    manager.document_settings.erase(dk::selections);
    // The list is refreshed from the emptied settings and must show no rows.
    selections->update_controls();
    ASSERT_EQ(selections->list->GetCount(), 0u);
    ASSERT_TRUE(frame->open_project(project));
    ASSERT_TRUE(wxtest::wait_until([&] { return selections->list->GetCount() == 2; }));
    EXPECT_EQ(selections->list->GetString(0), "Left one");
    EXPECT_EQ(selections->list->GetString(1), "Right one");
    ASSERT_TRUE(wxtest::wait_until([&] { return tree().GetChildCount(scene_item()) == 2; }));

    // Selects row 1 and sends the list box event, as a click would.
    selections->list->SetSelection(1);
    wxCommandEvent event(wxEVT_LISTBOX, selections->list->GetId());
    event.SetEventObject(selections->list);
    selections->list->ProcessWindowEvent(event);
    // The opened project has new path nodes, so right is looked up again.
    const auto opened_right = scenix::find_path_node(manager.scene_graph, path({"right"}));
    ASSERT_TRUE(opened_right);
    EXPECT_EQ(manager.selection, set_t{opened_right});
    wxtest::pump(100);
    EXPECT_EQ(selected_texts(), std::vector<std::string>{"right"}) << "the outliner shows the opened document";
}

TEST(OutlinerIcons, LightOnDarkTreesDarkOnLightOnes)
{
    struct row_t {
        wxColour background;
        wxColour icon;
    };
    // Cases on both sides of a channel mean of 100: below it the icons are light (240), from 100
    // up they are dark (110). (255, 0, 50) averages 101.67 and gets 110; (255, 0, 44) averages
    // 99.67 and gets 240.
    const row_t rows[] = {
        {wxColour(0, 0, 0), wxColour(240, 240, 240)},
        {wxColour(99, 99, 99), wxColour(240, 240, 240)},
        {wxColour(100, 100, 100), wxColour(110, 110, 110)},
        {wxColour(255, 0, 50), wxColour(110, 110, 110)}, // mean 101
        {wxColour(255, 0, 44), wxColour(240, 240, 240)}, // mean 99
        {wxColour(255, 255, 255), wxColour(110, 110, 110)},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(app::outliner_icon_colour(row.background), row.icon) << row.background.GetAsString().utf8_string();
}

} // namespace
