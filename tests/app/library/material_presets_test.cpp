// The preset materials of Create Materials: the table, a full run into a destination, a
// cancel that leaves earlier runs alone, and the dialog around it.

#include "app/library/material_presets.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/document_test_support.h"
#include "app/core/jobs/message_box.h"
#include "app/library/mat_create_dlg.h"
#include "library_job_test_support.h"
#include "library_test_support.h"
#include "support/test_app_folders.h"
#include "support/recorded_message_boxes.h"
#include "support/wx_test.h"

#include "scenix/params.h"
#include "scenix/vec.h"

#include "plexo/any_map_io.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <cmath>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace bfs = boost::filesystem;
namespace p = scenix::params;
using library_test::recording_progress_t;
using plexo::any_map;

// Checks the Create Materials presets at three levels: the preset table with the material built
// from one preset, a full create_materials_job run into a temporary folder, and the MatCreateDlg
// dialog. The helpers find a preset by file name, read one face value and read a written .lxm file
// back. The job tests pass a recording progress whose reports, pairs of a percent and a name, show
// how far the run got. The dialog fixture swaps the dialog's run_job for a lambda, so pressing
// Create runs the job at once inside the test. Both render paths take built_resources, the res
// folder beside LUMIVEX_BIN_DIR, as their only base folder.
const fs::path built_resources = fs::path(LUMIVEX_BIN_DIR) / ".." / "res";

// Linear search on the file name only, so "Glass" matches "Glass/Glass" and not a folder; if two
// presets shared a name, the first would win.
const app::material_preset& preset(const std::vector<app::material_preset>& presets, const std::string& name)
{
    for (const auto& p : presets)
        if (p.relative_file.filename().string() == name)
            return p;
    // An unknown name throws instead of returning a dangling reference, so a renamed preset fails
    // the test that asks for it.
    throw std::out_of_range(name);
}

// Both at() and any_cast throw when the key is absent or the value is not a float, which turns a
// wrong type in the table into a test failure.
float face_value(const app::material_preset& preset, const plexo::ustring& key) { return boost::any_cast<float>(preset.face_params.at(key)); }

any_map stored_map(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The first 8 bytes come before the serialized map, so they are skipped unread and the rest is
    // parsed as a plexo any_map.
    in.ignore(8);
    any_map map;
    plexo::read(in, map);
    return map;
}

// The refractive index sits one level down, in the _medium_ sub-map, which is where
// preset_material puts a preset's medium_value.
float stored_ior(const any_map& material) { return boost::any_cast<float>(boost::any_cast<const any_map&>(material.at(p::_medium_)).at(p::_ior_)); }

// Every one of the 57 presets is rendered, so the thumbnails are kept at 32×32 with a single
// preview pass, on the real device.
app::preset_render_t small_render()
{
    app::preset_render_t render;
    render.device = document_test::real_device();
    render.base_folders = {bfs::path(built_resources.string())};
    render.thumbnail_size = {32, 32};
    render.preview_passes = 1;
    return render;
}

TEST(MaterialPresets, TheTableHoldsTheSixCategoriesAndTheirValues)
{
    const auto presets = app::make_material_presets();
    // The folder counts below add up to this total: 15 + 8 + 6 + 2 + 7 + 19 = 57.
    ASSERT_EQ(presets.size(), 57u);
    std::map<std::string, int> per_folder;
    for (const auto& p : presets)
        ++per_folder[p.relative_file.parent_path().string()];
    EXPECT_EQ(per_folder, (std::map<std::string, int>{
                              {"Polished Metal", 15}, {"Metallic Paint", 8}, {"Glass", 6}, {"Water", 2}, {"Gemstone", 7}, {"Emission", 19}}));
    // The first and last entries pin the table's order, which decides the order of the job's
    // progress reports.
    EXPECT_EQ(presets.front().relative_file, bfs::path("Polished Metal/Gold"));
    EXPECT_EQ(presets.back().relative_file, bfs::path("Emission/High Pressure Sodium"));

    EXPECT_NEAR(face_value(preset(presets, "Gold"), p::_specular_), 0.2773, 1e-4);
    EXPECT_NEAR(face_value(preset(presets, "Glass"), p::_specular_), 0.5, 1e-4);
    EXPECT_NEAR(face_value(preset(presets, "Diamond"), p::_specular_), 2.1514, 1e-4);
    // The thin and shallow presets take their specular from an index (1.5 for glass, 1.33 for
    // water) while their medium stays at 1.0, as checked below.
    EXPECT_NEAR(face_value(preset(presets, "ThinGlass"), p::_specular_), app::specular_of_ior(1.5f), 1e-6);
    EXPECT_NEAR(face_value(preset(presets, "ShallowWater"), p::_specular_), app::specular_of_ior(1.33f), 1e-6);
    for (const auto& p : presets) {
        const std::string folder = p.relative_file.parent_path().string();
        // Metals, paints and emitters always keep a medium value of 1.0; only glass, water and
        // gemstones may differ.
        if (folder == "Polished Metal" || folder == "Metallic Paint" || folder == "Emission") {
            EXPECT_EQ(p.medium_value, 1.0f) << p.relative_file;
        }
    }
    EXPECT_EQ(preset(presets, "ThinGlass").medium_value, 1.0f);
    EXPECT_EQ(preset(presets, "ShallowWater").medium_value, 1.0f);
    EXPECT_EQ(preset(presets, "Glass").medium_value, 1.5f);
    const auto candle = boost::any_cast<scenix::math::vec3f>(preset(presets, "Candle (1900K)").face_params.at(p::_emission_color_));
    // The emission colour is kept as 0–255 components divided by 255, so 147 becomes about 0.576.
    EXPECT_EQ(candle, scenix::math::vec3f(1.0f, 147.0f / 255, 41.0f / 255));
}

TEST(MaterialPresets, APresetMaterialIsTheDefaultWithTheFacesLaidOverAndTheMediumSet)
{
    const auto presets = app::make_material_presets();
    const auto& gold = preset(presets, "Gold");
    // The material name comes from the file stem of the path ("Gold"); the folder part plays no
    // role in it.
    const any_map material = app::preset_material("/x/Polished Metal/Gold.lxm", gold.face_params, gold.medium_value);
    EXPECT_EQ(boost::any_cast<std::string>(material.at(p::_name_)), "Gold");
    for (const auto& face : {p::_front_, p::_back_}) {
        const auto& map = boost::any_cast<const any_map&>(material.at(face));
        EXPECT_EQ(boost::any_cast<float>(map.at(p::_metallic_)), 1.0f);
        EXPECT_EQ(boost::any_cast<float>(map.at(p::_roughness_)), 0.05f);
        // Each face map must keep the default's extra entries, so it holds more entries than the
        // preset lays over it.
        EXPECT_TRUE(map.size() > gold.face_params.size()) << "the default's other entries stay";
    }
    // Gold's medium_value of 1.0 ends up as the stored _ior_.
    EXPECT_EQ(stored_ior(material), 1.0f);
}

TEST(CreateMaterialsJob, WritesEveryPresetIntoItsCategoryFolder)
{
    library_test::temp_folder_t t;
    recording_progress_t progress;

    // An empty failure list means every preset was written; the destination is passed as a string.
    const auto failures = app::create_materials_job(small_render(), app::make_material_presets(), t.path().string(), progress);

    EXPECT_TRUE(failures.empty());
    std::map<std::string, int> counts;
    for (const auto& entry : fs::recursive_directory_iterator(t.path()))
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().extension(), ".lxm") << entry.path();
            ++counts[entry.path().parent_path().filename().string()];
        }
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"Polished Metal", 15}, {"Metallic Paint", 8}, {"Glass", 6}, {"Water", 2}, {"Gemstone", 7}, {"Emission", 19}}));

    const any_map candle = stored_map(t / "Emission" / "Candle (1900K).lxm");
    EXPECT_EQ(boost::any_cast<std::string>(candle.at(p::_name_)), "Candle (1900K)");
    // Both thumbnails, colour and alpha, are stored inside the material file.
    EXPECT_TRUE(candle.count(p::_thumbnail_) && candle.count(p::_thumbnail_alpha_));
    const any_map diamond = stored_map(t / "Gemstone" / "Diamond.lxm");
    EXPECT_NEAR(boost::any_cast<float>(boost::any_cast<const any_map&>(diamond.at(p::_front_)).at(p::_specular_)), 2.1514, 1e-4);
    // Diamond's medium value, 2.418, is stored as the ior apart from its face specular of 2.1514.
    EXPECT_NEAR(stored_ior(diamond), 2.418, 1e-6);
    EXPECT_EQ(stored_ior(stored_map(t / "Glass" / "ThinGlass.lxm")), 1.0f);
    EXPECT_EQ(stored_ior(stored_map(t / "Water" / "ShallowWater.lxm")), 1.0f);
    EXPECT_EQ(stored_ior(stored_map(t / "Metallic Paint" / "MetallicPaint3.lxm")), 1.0f);

    const auto reports = progress.reports();
    // Reports are (percent, name) pairs; the one named after Iron gives the percent computed
    // before that preset.
    const auto iron = std::find_if(reports.begin(), reports.end(), [](const auto& r) { return r.second == "Iron"; });
    ASSERT_NE(iron, reports.end());
    EXPECT_EQ(iron->first, 15) << "9 × 100 / 57 = 15.8, cut to 15";
    // The final report is exactly (100, "Done"), after every preset.
    EXPECT_EQ(reports.back(), recording_progress_t::report_t(100, "Done"));
}

TEST(CreateMaterialsJob, ACancelDuringTheThirdPresetLeavesOnlyWhatWasThereBefore)
{
    library_test::temp_folder_t t;
    // Two files from an earlier run with known bytes; the cancelled run must leave both exactly as
    // they are.
    library_test::write_bytes(t / "Polished Metal" / "Gold.lxm", "Gold of an earlier run");
    library_test::write_bytes(t / "Polished Metal" / "Copper.lxm", "Copper of an earlier run");
    const auto before = library_test::digests_below(t.path());
    // The third preset is Copper; the cancel comes from inside its preview.
    recording_progress_t progress([](const recording_progress_t::report_t& r) { return r.second == "Copper" && r.first > 3; });

    // The result is ignored; only the state of the folder and the last report matter.
    app::create_materials_job(small_render(), app::make_material_presets(), t.path().string(), progress);

    // The digests match, so neither earlier file was overwritten, even though Copper would have
    // gone to the same path.
    EXPECT_EQ(library_test::digests_below(t.path()), before);
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(t.path()), fs::recursive_directory_iterator()), 3)
        << "the folder and its two files: no temporary file, no new category folder";
    EXPECT_EQ(progress.reports().back(), recording_progress_t::report_t(100, "Cancelled"));
}

class MatCreateDialog : public ::testing::Test {
protected:
    // init_folders_in changes the current directory, so the old one is saved here and restored in
    // the destructor.
    MatCreateDialog() : cwd(fs::current_path())
    {
        EXPECT_TRUE(test_support::init_folders_in(manager, t.path()));
        manager.device = document_test::real_device();
        manager.folders.base_folders = {bfs::path(built_resources.string())};
        manager.preview_width = manager.preview_height = 32;
        manager.preview_passes = 1;
        // Message boxes go into boxes rather than onto the screen; the old handler is kept so it
        // can be put back.
        previous_boxes = test_support::record_message_boxes(boxes);
        main = wxtest::make_frame(wxSize(300, 200));
        dialog = new app::MatCreateDlg(main, "Create Materials", &manager);
        // The dialog's job runner is replaced: it records the title, runs the job on this thread
        // with a fresh recording progress, and returns false.
        dialog->run_job = [this](const std::string& title, const std::string&, const app::cancellable_job_t& job) {
            titles.push_back(title);
            recording_progress_t progress;
            job(progress);
            return false;
        };
    }
    ~MatCreateDialog() override
    {
        // The dialog goes before its parent frame, and both go at once, so nothing is left pending
        // for the next test.
        wxtest::destroy_now(dialog);
        wxtest::destroy_now(main);
        app::set_message_box_handler(std::move(previous_boxes));
        fs::current_path(cwd); // the folder registry moved into the temporary folder
    }

    // Finds the dialog's direct child button labelled "Create" and sends it a button event
    // synchronously, as a click would.
    void press_create()
    {
        wxButton* create = nullptr;
        for (auto* child : dialog->GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == "Create")
                create = button;
        // ASSERT_TRUE returns from this void helper, so the test stops here if there is no Create
        // button.
        ASSERT_TRUE(create);
        wxCommandEvent event(wxEVT_BUTTON, create->GetId());
        event.SetEventObject(create);
        // ProcessWindowEvent runs the handler before it returns, so the job and any message box
        // are done when press_create ends.
        create->ProcessWindowEvent(event);
    }

    fs::path cwd;
    library_test::temp_folder_t t;
    // Declared after t and cwd, so the manager is destroyed before the temporary folder it was set
    // up in.
    app::app_manager_t manager{nullptr};
    app::message_box_handler_t previous_boxes;
    std::vector<std::pair<wxString, wxString>> boxes;
    std::vector<std::string> titles;
    wxFrame* main = nullptr;
    app::MatCreateDlg* dialog = nullptr;
};

TEST_F(MatCreateDialog, StartsAtTheUserMaterialsFolderAndWarnsOfAMissingDestination)
{
    // The default destination is the user library folder joined with the materials subfolder.
    const auto materials = manager.get_path(app::path_key::usr_lib) / manager.get_path(app::path_key::mat);
    EXPECT_EQ(dialog->destination_ctrl()->GetValue().utf8_string(), materials.string());
    EXPECT_EQ(dialog->presets().size(), 57u);
    EXPECT_EQ(dialog->GetSize().GetWidth(), 500);

    // The destination is a path that does not exist, which must be refused before any job runs.
    dialog->destination_ctrl()->SetValue(wxString::FromUTF8((t / "nowhere").string()));
    press_create();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Please select a valid destination directory");
    EXPECT_EQ(boxes[0].second, "Warning");
    EXPECT_TRUE(titles.empty()) << "no job ran";
    // The refused destination is not created either.
    EXPECT_FALSE(fs::exists(t / "nowhere"));
}

TEST_F(MatCreateDialog, CreateRunsTheJobIntoTheChosenFolder)
{
    // The destination must already exist; the job then creates the category folders inside it.
    fs::create_directories(t / "dst");
    dialog->destination_ctrl()->SetValue(wxString::FromUTF8((t / "dst").string()));
    press_create();
    // Exactly one job ran, under this title, and no warning box was shown.
    EXPECT_EQ(titles, std::vector<std::string>{"Creating materials..."});
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(t / "dst" / "Emission" / "Candle (1900K).lxm"));
    EXPECT_TRUE(fs::exists(t / "dst" / "Polished Metal" / "Gold.lxm"));
}

} // namespace
