// Model import and asset packages on the real main window, with the build's render device.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/commands/i_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/assets/model_import.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "app/ui/progress_dialog.h"
#include "main_frame_test_support.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/asset_manager.h"
#include "scenix/camera_scenes.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/path.h"

#include "support/camera_dae.h"
#include "support/recorded_message_boxes.h"
#include "support/textured_models.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>

#include <wx/statusbr.h>

namespace {

namespace fs = boost::filesystem;

// Creates the parent folders, then writes in binary mode so the text keeps its bytes and newlines.
void write_text(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary) << text;
}

// An OBJ cube of side 2: eight corners at ±1 and six quad faces.
const char* const cube_obj = "o Cube\nv -1 -1 -1\nv 1 -1 -1\nv -1 1 -1\nv 1 1 -1\nv -1 -1 1\nv 1 -1 1\nv -1 1 1\nv 1 1 1\n"
                             "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";

// Fixture with a per-test temporary folder, the build's res folder as base and asset folder, the
// build's render device, a new scene and a shown main window. Every message box is recorded into
// `boxes` instead of being shown.
class MainFrameImport : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // unique_path replaces each % with a random hex digit, so concurrent runs do not share a
        // folder.
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_import_%%%%-%%%%");
        fs::create_directories(folder);
        // canonical resolves the ".." and throws if the res folder does not exist.
        const fs::path res = fs::canonical(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
        manager.history = std::make_shared<app::recent_files_t>();
        manager.folders.base_folders = {res};
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        manager.new_scene();
        manager.asset_manager = scenix::create_asset_manager(nullptr, {res.native()}, {}, {});
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(900, 650)));
        // The previous handler is kept so TearDown can restore it.
        previous_boxes = test_support::record_message_boxes(boxes);
    }
    void TearDown() override
    {
        // An empty chooser puts the default file dialog back.
        app::set_file_chooser({});
        app::set_message_box_handler(std::move(previous_boxes));
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        // The renderer is stopped and joined after the window is gone.
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        boost::system::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The next file dialog answers `path`; the request is kept.
    void answer_file(const fs::path& path)
    {
        // Every later file dialog answers `path`, not just the next one. Each request is recorded
        // so tests can check its message, wildcard, default folder and file.
        app::set_file_chooser([this, path](const app::file_request_t& r) -> std::optional<wxString> {
            requests.push_back(r);
            return wxString::FromUTF8(path.string());
        });
    }
    // Imports `file` the way a model named on the command line is: no file dialog,
    // whatever bytes its name holds.
    void import_named(const fs::path& file)
    {
        // Queues an answer for the modal dialog the import opens; the answer does nothing to the
        // dialog.
        wxtest::answer_next_modal([](wxDialog&) {});
        frame->import_model_file(file, false);
    }
    void send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    fs::path folder;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    std::vector<std::pair<wxString, wxString>> boxes;
    std::vector<app::file_request_t> requests;
    app::message_box_handler_t previous_boxes;
};

// The colour the albedo view shows at the centre of the picture, once the render has
// reached its few samples and paused.
std::array<int, 3> settled_centre(app::app_manager_t& manager, app::MainFrame* frame)
{
    // Waits up to 60 s for the render to pause after at least one pass, then pumps 100 ms so the
    // canvas picture is up to date.
    EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused() && manager.renderer->get_pass() > 0; }, 60000));
    wxtest::pump(100);
    const app::canvas_picture_t shown = frame->picture();
    // Returns -1s when nothing is shown; is_red rejects them.
    if (shown.width == 0)
        return {-1, -1, -1};
    // Index of the centre pixel among RGB triplets. For 64 x 48 it is (24 x 64 + 32) x 3 = 4704.
    const std::size_t at = 3 * (std::size_t(shown.height / 2) * std::size_t(shown.width) + std::size_t(shown.width / 2));
    return {shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]};
}

// Strongly red: R above 150 and more than twice G and B. The cubes' (230, 20, 20) passes.
bool is_red(const std::array<int, 3>& c) { return c[0] > 150 && c[0] > 2 * c[1] && c[0] > 2 * c[2]; }

// A model's textures lie beside it and are named relative to it (Collada "./name.tga", an
// .mtl's plain name, 3DS's upper-cased name): they render, and go on rendering after the
// project is saved, reopened and moved to another folder.
TEST_F(MainFrameImport, TexturesBesideAModelRenderAndSurviveSaveReopenAndAMovedProject)
{
    using test_support::model_format;
    // Each format writes a cube textured (230, 20, 20) into its own subfolder named after the
    // format.
    for (const model_format format : {model_format::collada, model_format::obj, model_format::three_ds}) {
        SCOPED_TRACE(test_support::model_format_name(format));
        const fs::path model(
            test_support::write_textured_cube(format, (folder / test_support::model_format_name(format)).native(), 230, 20, 20).native());
        // A fresh project per format, then a 64 x 48 albedo render at quality 4, set while the
        // renderer is locked.
        frame->new_project();
        manager.renderer->lock();
        manager.set_document_params({{app::document_key::renderer,
                                      plexo::any_map{{scenix::params::_type_, vorta::params::_albedo_renderer_},
                                                     {vorta::params::_resolution_, scenix::math::vec2i(64, 48)},
                                                     {vorta::params::_quality_, 4}}}});
        manager.renderer->unlock({}, true);
        answer_file(model);
        wxtest::answer_next_modal([](wxDialog&) {});
        send(app::command_id::import_model);
        ASSERT_TRUE(app::find_model_asset(manager.scene_graph));
        const auto imported = settled_centre(manager, frame);
        EXPECT_TRUE(is_red(imported)) << imported[0] << " " << imported[1] << " " << imported[2];

        fs::create_directories(folder / "projects");
        const fs::path project = folder / "projects" / "a.lxp";
        ASSERT_TRUE(frame->save_project(project));
        // The project folder moves after saving, while the model and its textures stay where they
        // were written.
        fs::rename(folder / "projects", folder / "moved");
        ASSERT_TRUE(frame->open_project(folder / "moved" / "a.lxp"));
        const auto reopened = settled_centre(manager, frame);
        EXPECT_TRUE(is_red(reopened)) << reopened[0] << " " << reopened[1] << " " << reopened[2];
        // Removed so the next format's rename to "moved" has no folder in its way.
        fs::remove_all(folder / "moved");
    }
    // No message box in any of the three formats.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameImport, MakeAssetPackageBuildsThePackageBehindItsDialogAndKeepsThePause)
{
    write_text(folder / "models" / "cube.obj", cube_obj);
    // The asset's src is relative to package.xml. The package is named Pack, and its output is
    // checked under folder/Pack.
    write_text(folder / "package.xml", "<package name=\"Pack\" version=\"1\"/><asset_list>"
                                       "<asset src=\"models/cube.obj\" name=\"Cube\" id=\"{6F9619FF-8B86-D011-B42D-00C04FC964F1}\"/>"
                                       "</asset_list>");
    answer_file(folder / "package.xml");
    wxString title;
    wxtest::answer_next_modal([&](wxDialog& shown) { title = shown.GetTitle(); });
    // Precondition: the renderer starts paused in this fixture.
    ASSERT_TRUE(manager.renderer->is_paused());
    send(app::command_id::make_asset_package);
    // One file request only, with the title and filter checked below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, "Select package file");
    EXPECT_EQ(requests[0].wildcard, "Asset Package Files (*.xml)|*.xml;*.XML");
    EXPECT_EQ(title, "Making Package");
    EXPECT_TRUE(boxes.empty());
    // The package holds the built asset and a version file.
    EXPECT_TRUE(fs::exists(folder / "Pack" / "Cube.lxa"));
    EXPECT_TRUE(fs::exists(folder / "Pack" / "version"));
    EXPECT_TRUE(manager.renderer->is_paused()) << "a renderer paused before stays paused";
}

TEST_F(MainFrameImport, ABadFactorInAPackageEndsWithAMessageAndTheProgramGoesOn)
{
    write_text(folder / "models" / "cube.obj", cube_obj);
    // The unit_scale override has an empty factor.
    write_text(folder / "package.xml", "<package name=\"Pack\" version=\"1\"/><asset_list>"
                                       "<asset src=\"models/cube.obj\" name=\"Cube\" id=\"{6F9619FF-8B86-D011-B42D-00C04FC964F1}\">"
                                       "<override_list><override type=\"unit_scale\" factor=\"\"/></override_list></asset>"
                                       "</asset_list>");
    answer_file(folder / "package.xml");
    // Resumed, so the test can check that a running renderer keeps running after the failure.
    manager.renderer->resume();
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::make_asset_package);
    // Exactly one box, titled "Error", and no asset is written.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Error");
    EXPECT_FALSE(fs::exists(folder / "Pack" / "Cube.lxa"));
    EXPECT_FALSE(manager.renderer->is_paused()) << "a running renderer runs on";
    EXPECT_TRUE(frame->IsShownOnScreen());
}

// Flags of the top undo command. Gives -1 when there is no undo step or the command lacks
// app::i_command_t.
int recorded_flags(const plexo::iptr<command::i_command_manager_t>& manager)
{
    const auto top = manager->peek_undo();
    const auto command = plexo::iptr<app::i_command_t>::query(top, app::iid_command);
    return command ? command->get_flags() : -1;
}

// The scene's HDRI light node: the second of the pair the lookup returns.
scenix::path_node_ptr environment(app::app_manager_t& manager)
{
    return scenix::find_light_by_type(manager.scene_graph, scenix::params::_hdri_).second;
}

// True only for a present light whose params hold an _image_ key.
bool has_image(const scenix::path_node_ptr& light)
{
    return light && light->get_params()->get().count(scenix::params::_image_);
}

TEST_F(MainFrameImport, AModelWithoutACameraIsRecordedOnceWithARefitAndOneUndoTakesItAllBack)
{
    write_text(folder / "cube.obj", cube_obj);
    // Kept so the current sensor after Undo can be compared by path.
    const auto sensor_before = manager.document_settings.at(app::document_key::current_sensor);
    const auto environment_before = environment(manager);
    // Precondition: the new scene's environment has no image yet.
    ASSERT_FALSE(has_image(environment_before));
    const auto perspective = scenix::find_camera_by_name(manager.scene_graph, "Perspective");
    ASSERT_TRUE(perspective.first);
    const auto view_before = perspective.first->get_transform_params();
    answer_file(folder / "cube.obj");
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::import_model);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(app::find_model_asset(manager.scene_graph));
    EXPECT_EQ(recorded_flags(manager.command_manager), 0x1677);
    // The camera's transform params are a different object after the import.
    EXPECT_NE(perspective.first->get_transform_params(), view_before) << "Perspective is refitted to the model";
    EXPECT_TRUE(has_image(environment(manager))) << "an open scene gets the sky";
    EXPECT_FALSE(manager.renderer->is_paused()) << "rendering starts";

    // A single Undo removes the model, restores the environment and leaves no undo step.
    manager.command_manager->undo();
    EXPECT_FALSE(app::find_model_asset(manager.scene_graph));
    EXPECT_EQ(environment(manager), environment_before);
    EXPECT_FALSE(manager.command_manager->peek_undo()) << "one step";
    EXPECT_EQ(scenix::any_vector_to_path(boost::any_cast<std::vector<boost::any>>(manager.document_settings.at(app::document_key::current_sensor))),
              scenix::any_vector_to_path(boost::any_cast<std::vector<boost::any>>(sensor_before)));
}

TEST_F(MainFrameImport, AnImportThatFailsHalfwayLeavesTheSceneAndARendererThatRunsOn)
{
    // The camera the import frames holds a scene index outside its scenes: reading its time
    // fails after the model is already in the scene.
    write_text(folder / "cube.obj", cube_obj);
    const auto perspective = scenix::find_camera_by_name(manager.scene_graph, "Perspective").second;
    ASSERT_TRUE(perspective);
    const auto local = perspective->get_local_params();
    // Merges _current_scene_ = 5 into the camera's existing local params, or into an empty map
    // when it has none.
    perspective->set_local_params(manager.scene_graph->make_params(
        scenix::merge(local ? local->get() : plexo::any_map{}, {{scenix::params::_current_scene_, 5}})));
    const auto nodes_before = manager.scene_graph->get_path_nodes()->size();
    answer_file(folder / "cube.obj");
    wxtest::answer_next_modal([](wxDialog&) {});
    // The out_of_range reaches the caller; the checks below run after the throw.
    EXPECT_THROW(frame->import_asset(false), std::out_of_range);

    EXPECT_FALSE(app::find_model_asset(manager.scene_graph)) << "the model is taken out again";
    // The node count is back to its value before the import: the model's nodes are gone.
    EXPECT_EQ(manager.scene_graph->get_path_nodes()->size(), nodes_before);
    EXPECT_FALSE(manager.command_manager->peek_undo());
    EXPECT_NO_THROW(manager.renderer->resume()) << "the renderer is not left locked";
    EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->get_pass() > 0; }, 30000)) << "and renders";
}

TEST_F(MainFrameImport, RefusedFormatsShowBothBoxesAndLeaveNoUndoStep)
{
    // The .max contents are never read. The glTF is a minimal valid document with an empty scene.
    write_text(folder / "scene.max", "not read");
    write_text(folder / "box.gltf", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[]}],"scene":0})");
    for (const char* name : {"scene.max", "box.gltf"}) {
        boxes.clear();
        answer_file(folder / name);
        wxtest::answer_next_modal([](wxDialog&) {});
        send(app::command_id::import_model);
        // Two boxes per refused file. The first is titled "Format not supported"; the second names
        // the file.
        ASSERT_EQ(boxes.size(), 2u) << name;
        EXPECT_EQ(boxes[0].second, "Format not supported");
        EXPECT_EQ(boxes[1].first, "Import Failed, format not supported\n\n" + wxString::FromUTF8((folder / name).string()));
        EXPECT_EQ(boxes[1].second, "Import Failed");
        EXPECT_FALSE(manager.command_manager->peek_undo()) << name;
    }
    // A one-facet ASCII STL under an upper-case extension, which is imported.
    write_text(folder / "FACET.STL", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                     "endloop\nendfacet\nendsolid s\n");
    answer_file(folder / "FACET.STL");
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::import_model);
    EXPECT_TRUE(app::find_model_asset(manager.scene_graph)) << ".STL is read";
}

TEST_F(MainFrameImport, AFailedImportShowsTheFileAndTheImportersReasonAndLeavesNoUndoStep)
{
    // A model whose vertex count the file cannot hold, under a name that is not UTF-8, and a
    // binary FBX whose importer reason ends in a byte that is not UTF-8: the box names the
    // file and gives the reader's own complaint, not "format not supported", with every
    // broken byte shown replaced.
    write_text(folder / "short\xe9.ply", "ply\nformat ascii 1.0\nelement vertex 9\nproperty float x\nproperty float y\n"
                                         "property float z\nend_header\n0 0 0\n");
    std::string fbx = std::string("Kaydara FBX Binary  \0\x1a\0", 23) + std::string("\xe8\x1c\0\0", 4); // version 7400
    fbx += std::string("\x2a\0\0\0\x01\0\0\0\x01\0\0\0\x01" "A\xff", 15) + std::string(13, '\0'); // a property of type 0xff
    write_text(folder / "broken.fbx", fbx);
    // shown_file is how the name must appear, with each bad byte as U+FFFD. reason_end must end
    // the message; an empty one matches any ending.
    struct case_t {
        const char* file;
        std::wstring shown_file;
        std::wstring reason_end;
    };
    const case_t cases[] = {
        {"short\xe9.ply", L"short\uFFFD.ply", L""},
        {"broken.fbx", L"broken.fbx", L"unexpected type code: \uFFFD"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.file);
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(import_named(folder / c.file));
        ASSERT_EQ(boxes.size(), 1u);
        const std::wstring message = boxes[0].first.ToStdWstring();
        const std::wstring start =
            L"The model could not be imported.\n\n" + wxString::FromUTF8(folder.string()).ToStdWstring() + L"/" + c.shown_file + L"\n";
        // rfind(start, 0) == 0 tests that the message starts with `start`.
        EXPECT_EQ(message.rfind(start, 0), 0u) << boxes[0].first;
        EXPECT_GT(message.size(), start.size()) << "with a reason";
        EXPECT_EQ(message.find(L"could not be imported: "), std::wstring::npos) << "the file is named once";
        // substr(size - 0) is empty, so an empty reason_end always matches.
        EXPECT_EQ(message.substr(message.size() - c.reason_end.size()), c.reason_end);
        EXPECT_EQ(boxes[0].second, "Import Failed");
        EXPECT_FALSE(manager.command_manager->peek_undo());
    }
}

// A COLLADA scene of many parts that all carry one name and show one shared triangle: the
// importer reads it at once, one mesh is made, and then the scene is built part by part.
std::string same_named_parts(int parts)
{
    // Builds a COLLADA document whose visual scene holds `parts` nodes. Each node has id and name
    // "part" and instances the one geometry "#tri".
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  )" + test_support::triangle_geometry_dae("0 0 0 1 0 0 0 1 0") + R"(
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
)";
    for (int i = 0; i < parts; ++i)
        text += "      <node id=\"part\" name=\"part\"><instance_geometry url=\"#tri\"/></node>\n";
    return text + R"(    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";
}

// The scene building sees Cancel as it goes, whatever the parts are named.
TEST_F(MainFrameImport, CancelWhileTheSceneIsBuiltEndsTheImportWithinASecondAndChangesNothing)
{
    // 16000 parts keep the building phase long enough to press Cancel during it.
    write_text(folder / "parts.dae", same_named_parts(16000));
    const auto nodes_before = manager.scene_graph->get_path_nodes()->size();
    answer_file(folder / "parts.dae");
    using clock = std::chrono::steady_clock;
    clock::time_point pressed;
    // Runs while the progress dialog is modal. It polls for up to 30 s until the message starts
    // with "Building", then presses Cancel through the button's own event handling.
    wxtest::answer_next_modal([&](wxDialog& shown) {
        auto* dialog = dynamic_cast<app::ProgressDialog*>(&shown);
        ASSERT_TRUE(dialog);
        // Pressed once the file is read and the parts are being made into the scene.
        ASSERT_TRUE(wxtest::wait_until([&] { return dialog->get_message().StartsWith("Building"); }, 30000)) << dialog->get_message();
        auto* cancel = dialog->FindWindow(wxID_CANCEL);
        ASSERT_TRUE(cancel);
        wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
        press.SetEventObject(cancel);
        // Timed just before the press. `took` is read only after import_asset returns, so it
        // covers the whole wind-down.
        pressed = clock::now();
        cancel->ProcessWindowEvent(press);
    }, 30000);
    // A cancelled import returns false.
    EXPECT_FALSE(frame->import_asset(false));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - pressed);
    EXPECT_LT(took.count(), 1000) << "from Cancel to the dialog's end";
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(app::find_model_asset(manager.scene_graph));
    EXPECT_EQ(manager.scene_graph->get_path_nodes()->size(), nodes_before);
    EXPECT_FALSE(manager.command_manager->peek_undo());
}

TEST_F(MainFrameImport, AReimportStartsAtTheModelAndKeepsAMovedPart)
{
    write_text(folder / "cube.obj", cube_obj);
    answer_file(folder / "cube.obj");
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::import_model);
    // At least two nodes; the last is taken as a part of the model.
    const auto nodes = app::model_asset_path_nodes(manager.scene_graph, app::find_model_asset(manager.scene_graph));
    ASSERT_GE(nodes.size(), 2u);
    const auto part = nodes.back();
    // An SRT transform that moves the part to (0, 4, 0).
    const auto moved = manager.scene_graph->make_params({{scenix::params::_xform_type_, scenix::params::_srt_},
                                                         {scenix::params::_translation_, scenix::math::vec3f(0, 4, 0)}});
    part->set_transform_params(moved);

    answer_file(folder / "cube.obj");
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::reimport_model);
    ASSERT_EQ(requests.size(), 2u);
    // The reimport dialog starts in the model's folder with its file name filled in.
    EXPECT_EQ(requests[1].default_folder, wxString::FromUTF8(folder.string())) << "the dialog starts at the model";
    EXPECT_EQ(requests[1].default_file, "cube.obj");
    const auto again = app::model_asset_path_nodes(manager.scene_graph, app::find_model_asset(manager.scene_graph));
    ASSERT_EQ(again.size(), nodes.size());
    // A different node object shows the model was read again, yet it carries the moved transform.
    EXPECT_NE(again.back(), part) << "the model was read again";
    EXPECT_EQ(again.back()->get_transform_params(), moved);
}

TEST_F(MainFrameImport, ACommandLineModelIsImportedWithoutADialogAndRenders)
{
    write_text(folder / "cube.obj", cube_obj);
    const plexo::any_map command_line{{app::command_line_key::import_file, (folder / "cube.obj").string()}};
    // Any file dialog is recorded and answered as cancelled; the test expects none.
    app::set_file_chooser([this](const app::file_request_t& r) -> std::optional<wxString> {
        requests.push_back(r);
        return std::nullopt;
    });
    wxtest::answer_next_modal([](wxDialog&) {});
    frame->init(command_line); // as start-up hands it over, without a project
    EXPECT_TRUE(requests.empty()) << "no file dialog asks again for the named model";
    ASSERT_TRUE(app::find_model_asset(manager.scene_graph));
    EXPECT_EQ(manager.scene_graph->get_asset_path(app::find_model_asset(manager.scene_graph)), (folder / "cube.obj").native());
    double spp = 0;
    // Reads the number just before " spp" in the first status field and waits up to 20 s for it to
    // become positive.
    EXPECT_TRUE(wxtest::wait_until([&] {
        const wxString status = frame->GetStatusBar()->GetStatusText(0);
        const int at = status.Find(" spp");
        if (at == wxNOT_FOUND)
            return false;
        status.Left(at).AfterLast(' ').ToCDouble(&spp);
        return spp > 0;
    }, 20000)) << frame->GetStatusBar()->GetStatusText(0);
    // After 300 ms of events, every 4th pixel in each direction of the canvas is compared with the
    // background colour.
    wxtest::pump(300);
    const wxImage shot = wxtest::grab_client(frame->canvas);
    int away = 0;
    for (int y = 0; y < shot.GetHeight(); y += 4)
        for (int x = 0; x < shot.GetWidth(); x += 4)
            away += wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)) != frame->style.background;
    EXPECT_GT(away, 100) << "the canvas shows the render";
}

} // namespace

// A triangle and a camera standing at (0, -10, 3) looking at the origin.
const std::string camera_dae = test_support::camera_dae("<up_axis>Z_UP</up_axis>", "0 0 0 2 0 0 0 2 0",
                                                         "<yfov>40</yfov><aspect_ratio>1.5</aspect_ratio>", "0 -10 3 0 0 0 0 0 1");

// The first node of the imported model with a camera transform; nullptr if it has none.
scenix::path_node_ptr imported_camera_holder(app::app_manager_t& manager)
{
    for (const auto& node : app::model_asset_path_nodes(manager.scene_graph, app::find_model_asset(manager.scene_graph)))
        if (node->is_camera_transform())
            return node;
    return nullptr;
}

TEST_F(MainFrameImport, AModelsCameraGivesPerspectiveItsViewInTheOneUndoStep)
{
    write_text(folder / "shot.dae", camera_dae);
    const auto perspective = scenix::find_camera_by_name(manager.scene_graph, "Perspective");
    ASSERT_TRUE(perspective.second);
    const auto transform_before = perspective.first->get_transform_params();
    const auto local_before = perspective.second->get_local_params();
    // Column 3 of the world matrix is the camera's position.
    const auto place_before = perspective.first->get_world_matrix().c[3];
    answer_file(folder / "shot.dae");
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::import_model);
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(recorded_flags(manager.command_manager), 0x1637) << "no refit";

    const auto holder = imported_camera_holder(manager);
    ASSERT_TRUE(holder) << "the model brings its camera";
    const auto now = scenix::find_camera_by_name(manager.scene_graph, "Perspective");
    ASSERT_EQ(now.first, perspective.first) << "Perspective keeps its name and place in the scene";
    EXPECT_NE(now.first->get_transform_params(), transform_before);
    const auto at = now.first->get_world_matrix().c[3];
    const float wanted[3] = {0.f, -10.f, 3.f}; // the file's camera, in this Z-up scene
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at[k], wanted[k], 1e-4) << "Perspective stands where the model's camera stands, axis " << k;
    // Perspective really moved: the summed axis distances exceed 1.
    EXPECT_GT(std::abs(at[0] - place_before[0]) + std::abs(at[1] - place_before[1]) + std::abs(at[2] - place_before[2]), 1.0f);
    // The current sensor is still Perspective's path.
    EXPECT_EQ(scenix::any_vector_to_path(boost::any_cast<std::vector<boost::any>>(manager.document_settings.at(app::document_key::current_sensor))),
              perspective.first->get_path());

    // One Undo restores both the transform and the local params, and leaves no undo step.
    manager.command_manager->undo();
    EXPECT_FALSE(app::find_model_asset(manager.scene_graph));
    EXPECT_EQ(perspective.first->get_transform_params(), transform_before);
    EXPECT_EQ(perspective.second->get_local_params(), local_before);
    const auto back = perspective.first->get_world_matrix().c[3];
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], place_before[k], 1e-5);
    EXPECT_FALSE(manager.command_manager->peek_undo()) << "one step";
}

TEST_F(MainFrameImport, AModelsCameraInASceneWithoutPerspectiveChangesNoViewAndRefits)
{
    write_text(folder / "shot.dae", camera_dae);
    const auto perspective = scenix::find_camera_by_name(manager.scene_graph, "Perspective");
    ASSERT_TRUE(perspective.second);
    // The local params are replaced by just the name "Side", so the scene no longer has a camera
    // named "Perspective".
    perspective.second->set_local_params(manager.scene_graph->make_params({{scenix::params::_name_, std::string("Side")}}));
    const auto transform_before = perspective.first->get_transform_params();
    const auto sensor_before = manager.document_settings.at(app::document_key::current_sensor);
    answer_file(folder / "shot.dae");
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::import_model);
    ASSERT_TRUE(app::find_model_asset(manager.scene_graph));
    // Same flags as the import of a model without a camera.
    EXPECT_EQ(recorded_flags(manager.command_manager), 0x1677);
    // The renamed camera keeps its view, and the current sensor stays the same.
    EXPECT_EQ(perspective.first->get_transform_params(), transform_before);
    EXPECT_EQ(scenix::any_vector_to_path(boost::any_cast<std::vector<boost::any>>(manager.document_settings.at(app::document_key::current_sensor))),
              scenix::any_vector_to_path(boost::any_cast<std::vector<boost::any>>(sensor_before)));
}
