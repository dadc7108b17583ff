// The Save Selected Materials job: one entry per node object, a name for every material,
// per-material failures that do not stop the rest, and a cancel that takes back the run.

#include "app/library/save_materials_job.h"

#include "app/core/document_test_support.h"
#include "app/library/material_presets.h"
#include "support/test_catalogue.h"
#include "library_job_test_support.h"
#include "library_test_support.h"

#include "scenix/jpeg.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <thread>

namespace {

namespace fs = std::filesystem;
namespace bfs = boost::filesystem;
namespace p = scenix::params;
using library_test::recording_progress_t;
using plexo::any_map;
using plexo::ustring;

// Each test saves into a Materials folder below a fresh temporary folder, using a real device, 32
// × 32 thumbnails and one preview pass.
class SaveMaterialsJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        target.graph = scenix::create_scenix();
        // Resources are found relative to the build's binary folder.
        target.graph->set_base_folders({fs::path(LUMIVEX_BIN_DIR) / ".." / "res"});
        target.device = document_test::real_device();
        target.folder = (t / "Materials").string();
        target.thumbnail_size = {32, 32};
        target.preview_passes = 1;
        // The target folder is created before any job runs.
        fs::create_directories(t / "Materials");
    }

    // A geometry instance node of its own for `material`; `asset` gives it embedded images.
    plexo::iptr<scenix::i_node_t> node_for(const plexo::iptr<scenix::i_asset_t>& asset = {})
    {
        // Every call makes a new sphere and a new node, so the nodes are distinct objects; asset
        // supplies the node's embedded files.
        return scenix::create_geometry_instance_node(plexo::make_uany_map(), scenix::create_sphere(plexo::make_uany_map()), {}, asset);
    }

    library_test::temp_folder_t t;
    app::material_save_target_t target;
};

any_map named(const std::string& name)
{
    // A principled material with a mid-grey base colour, named by a std::string.
    return {{p::_name_, name}, {p::_type_, p::_principled_}, {p::_front_, any_map{{p::_basecolor_, scenix::math::vec3f(0.5f, 0.5f, 0.5f)}}}};
}

std::set<std::string> files_in(const fs::path& folder)
{
    // Only the file names directly in the folder, so two runs can be compared as sets.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(SelectedMaterialList, OneEntryPerNodeObject)
{
    const auto graph = scenix::create_scenix();
    const auto gold = plexo::make_uany_map(named("Gold"));
    const auto silver = plexo::make_uany_map(named("Silver"));
    const auto sphere = [](const scenix::map_ptr& material) {
        return material ? scenix::create_geometry_instance_node(plexo::make_uany_map(), scenix::create_sphere(plexo::make_uany_map()), material)
                        : scenix::create_geometry_instance_node(plexo::make_uany_map(), scenix::create_sphere(plexo::make_uany_map()));
    };
    const auto shared = sphere(gold);
    const auto other_mesh = sphere(gold);
    // The graph keeps one object per material content, so compare with what it holds.
    const auto object_of = [&](const plexo::iptr<scenix::i_node_t>& node) {
        return graph->make_path_node({ustring("probe")}, node)->get_material();
    };
    const auto silvered = sphere(silver);
    const auto bare = sphere(nullptr);
    const scenix::map_ptr gold_material = object_of(shared);
    const scenix::map_ptr silver_material = object_of(silvered);
    const void* const gold_object = gold_material.get();
    const void* const silver_object = silver_material.get();
    ASSERT_NE(gold_object, silver_object);
    ASSERT_EQ(object_of(other_mesh).get(), gold_object) << "the two meshes share one material object";
    using entries_t = std::map<const void*, const void*>; // node object -> material object
    const struct {
        const char* name;
        std::vector<std::pair<const char*, plexo::iptr<scenix::i_node_t>>> selected;
        entries_t expected;
    } cases[] = {
        {"two paths to one node", {{"a", shared}, {"b", shared}}, {{shared.get(), gold_object}}},
        {"two nodes, one material object", {{"a", shared}, {"b", other_mesh}},
         {{shared.get(), gold_object}, {other_mesh.get(), gold_object}}},
        {"and a second material", {{"a", shared}, {"b", other_mesh}, {"c", silvered}},
         {{shared.get(), gold_object}, {other_mesh.get(), gold_object}, {silvered.get(), silver_object}}},
        {"no material, no entry", {{"d", bare}}, {}},
    };
    // Entries are keyed by node object: two paths to one node give one entry, two nodes sharing a
    // material give two entries with the same material, and a node without a material gives none.
    for (const auto& c : cases) {
        std::set<scenix::path_node_ptr> instances;
        for (const auto& [name, node] : c.selected)
            instances.insert(graph->make_path_node({ustring(name)}, node));
        entries_t entries;
        for (const auto& [node, material] : app::selected_material_list(instances))
            entries.emplace(node.get(), material.get());
        EXPECT_EQ(entries, c.expected) << c.name;
    }
}

TEST(MaterialDisplayName, IsTheNameOrTheJobsWordForAnUnknownOne)
{
    EXPECT_EQ(app::material_display_name(named("Gold"), "Unknown Material"), "Gold");
    EXPECT_EQ(app::material_display_name({{p::_type_, p::_principled_}}, "Unknown Material"), "Unknown Material");
    // A name held as a ustring is not taken as the name, so the fallback word comes back.
    EXPECT_EQ(app::material_display_name({{p::_name_, ustring("not a std::string")}}, "Unbekannt"), "Unbekannt");
}

// The material jobs run on a progress dialog's thread and translate nothing there: their
// words are the ones translated when the dialog's view was made (the catalogue dropped
// before they run shows it). An unnamed material is announced in those words too.
TEST_F(SaveMaterialsJob, TheMaterialJobsReportWordsTranslatedBeforeTheyRun)
{
    struct case_t {
        const char* what;
        std::function<void(app::job_progress_t&)> job;
        std::vector<std::string> reports;
    };
    // A single material with no name, which the save job must announce with its unknown-material
    // word.
    const app::material_list_t unnamed{{node_for(), plexo::make_uany_map({{p::_type_, p::_principled_}})}};
    const case_t cases[] = {
        {"saving one unnamed material", [&](app::job_progress_t& d) { app::save_materials_job(target, unnamed, d); },
         {"Vorbereitung...", "Unbekanntes Material", "Fertig"}},
        {"creating no presets", [&](app::job_progress_t& d) { app::create_materials_job({}, {}, target.folder, d); }, {"Fertig"}},
    };
    for (const case_t& c : cases) {
        test_support::scoped_catalogue_t catalogue(
            {{"Initializing...", "Vorbereitung..."}, {"Unknown Material", "Unbekanntes Material"}, {"Done", "Fertig"}});
        recording_progress_t progress;
        catalogue.drop();
        // The job runs on a thread of its own and is joined at once, so the reports are read only
        // after it finished.
        std::thread([&] { c.job(progress); }).join();
        std::vector<std::string> words;
        // Consecutive repeats of one text are merged, because a job may report the same words at
        // several values.
        for (const auto& [value, text] : progress.reports())
            if (words.empty() || words.back() != text)
                words.push_back(text);
        EXPECT_EQ(words, c.reports) << c.what;
    }
}

TEST_F(SaveMaterialsJob, SavesEachMaterialAndReportsTheFailedOnesWithoutStopping)
{
    // The asset embeds bad.jpg as 40 bytes of value 7, which is not a JPEG, so the material that
    // uses it fails to save.
    const auto bad_asset = scenix::create_asset(
        plexo::make_uany_map(), {},
        {{ustring("bad.jpg"), scenix::create_item_node(plexo::make_uany_map({{p::_file_name_, ustring("bad.jpg")}, {p::_data_, scenix::blob_t(40, 7)}}))}},
        true);
    any_map broken = named("Broken");
    // The front gets an image texture that points at the embedded bad.jpg.
    broken[p::_front_] = any_map{{ustring("K"), any_map{{p::_type_, p::_image_texture_}, {p::_file_name_, ustring("bad.jpg")}}}};
    app::material_list_t materials{{node_for(), plexo::make_uany_map(named("Gold"))},
                                   {node_for(bad_asset), plexo::make_uany_map(broken)},
                                   {node_for(), plexo::make_uany_map({{p::_type_, p::_principled_}})}};
    recording_progress_t progress;

    const auto failures = app::save_materials_job(target, materials, progress);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, "Broken");
    EXPECT_FALSE(failures[0].reason.empty());
    // Only the two good materials produce files, and the unnamed one is saved as Material.lxm;
    // Broken leaves nothing behind.
    EXPECT_EQ(files_in(t / "Materials"), (std::set<std::string>{"Gold.lxm", "Material.lxm"}));
    const auto reports = progress.reports();
    EXPECT_EQ(reports.front(), recording_progress_t::report_t(0, "Initializing..."));
    EXPECT_EQ(reports.back(), recording_progress_t::report_t(100, "Done"));
    // Entries go in node order; the unnamed one is announced as Unknown Material at i × 100 / 3.
    std::int64_t unnamed_start = 0;
    // The list is walked in its own node order, so the unnamed material's index is counted rather
    // than assumed: at index 2 the report value is 2 × 100 / 3 = 66.
    for (const auto& [node, material] : materials) {
        if (!material->get().count(p::_name_))
            break;
        unnamed_start += 1;
    }
    unnamed_start = unnamed_start * 100 / 3;
    EXPECT_NE(std::find(reports.begin(), reports.end(), recording_progress_t::report_t(unnamed_start, "Unknown Material")), reports.end());
}

TEST_F(SaveMaterialsJob, ACancelDuringTheSecondOfThreeRemovesEveryFileOfTheRun)
{
    // Earlier A and B files are digested as well, so a cancel must put back what the run
    // overwrote, not only remove its new files.
    library_test::write_bytes(t / "Materials" / "A.lxm", "an earlier A");
    library_test::write_bytes(t / "Materials" / "B.lxm", "an earlier B");
    const auto before = library_test::digests_below(t / "Materials");
    app::material_list_t materials;
    std::vector<std::string> order;
    for (const char* name : {"A", "B", "C"})
        materials.emplace(node_for(), plexo::make_uany_map(named(name)));
    // The expected order of names comes from the list's own ordering of nodes.
    for (const auto& [node, material] : materials)
        order.push_back(app::material_display_name(material->get(), "Unknown Material"));
    // Cancels from inside the second material's preview: its own start report is 33.
    recording_progress_t progress([&](const recording_progress_t::report_t& r) { return r.second == order[1] && r.first > 33; });

    app::save_materials_job(target, materials, progress);

    // Every file below the folder must match its earlier digest, the overwritten A and B included.
    EXPECT_EQ(library_test::digests_below(t / "Materials"), before);
    const auto reports = progress.reports();
    EXPECT_EQ(reports.back(), recording_progress_t::report_t(100, "Cancelled"));
    // The third material may appear only in its start report at 66, which the cancelled progress
    // refused.
    for (const auto& report : reports)
        if (report.second == order[2])
            EXPECT_EQ(report.first, 66) << "only the third material's refused start report: it was not saved";
}

} // namespace
