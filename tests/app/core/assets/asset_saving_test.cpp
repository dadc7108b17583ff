// Saving the selected assets to a library folder, with thumbnails rendered by the build's
// render device.

#include "app/core/assets/asset_preview.h"
#include "app/core/assets/save_assets_job.h"

#include "app/core/asset_test_support.h"

#include "scenix/jpeg.h"

#include <cstdio>
#include <memory>

namespace {

namespace fs = boost::filesystem;
namespace p = scenix::params;
using asset_test::recording_dialog_t;

// Forwards to the build's device; renderer creation throws from the `fail_from`-th on.
class failing_device_t final : public document_test::counted_t<vorta::i_device_t> {
public:
    // Scenes come unchanged from the build's device; only renderer creation can fail.
    plexo::iptr<vorta::i_scene_t> create_scene(const plexo::iptr<scenix::i_scenix_t>& graph) override
    {
        return document_test::real_device()->create_scene(graph);
    }
    // made counts every call, including the one that throws. With fail_from 1 the first call
    // throws; with 2 the first succeeds and the second throws.
    plexo::iptr<vorta::i_renderer_t> create_renderer(const plexo::any_map& params, const plexo::iptr<vorta::i_scene_t>& scene) override
    {
        if (++made >= fail_from)
            throw std::runtime_error("renderer refused");
        return document_test::real_device()->create_renderer(params, scene);
    }
    // Always reports no pending error.
    int take_error() override { return 0; }

    int made = 0;
    // The default of 1 makes every renderer creation throw.
    int fail_from = 1;
};

// Runs the identify command on file and returns its output, for example "512 512 JPEG sRGB".
// Stderr is merged in, so a failure message becomes the compared text; a failed popen yields an
// empty string.
std::string identify(const fs::path& file)
{
    const std::string command = "identify -format '%w %h %m %[colorspace]' '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// Writes the scenix::blob_t held in value to file as raw bytes; any_cast throws if value holds
// another type.
void write_blob(const fs::path& file, const boost::any& value)
{
    const auto& blob = boost::any_cast<const scenix::blob_t&>(value);
    std::ofstream(file.string(), std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
}

// Lists only direct children with the .lxa extension, sorted so the order does not depend on the
// directory listing.
std::vector<fs::path> asset_files(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".lxa")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class AssetSaving : public ::testing::Test {
protected:
    // Each test starts with three model files on disk and an empty library folder.
    void SetUp() override
    {
        core_test::write_text(t / "models" / "cube.obj", asset_test::cube_obj(3.0f));
        core_test::write_text(t / "models" / "tetra.ply", asset_test::tetrahedron_ply());
        core_test::write_text(t / "models" / "tri.dae", asset_test::triangle_dae());
        fs::create_directories(destination);
    }
    // Adds the model file as an asset called name to the controller's scene graph and returns its
    // path node.
    scenix::path_node_ptr add(const char* file, const char* name)
    {
        return asset_test::add_model_asset(c.manager.scene_graph, t / "models" / file, name);
    }

    // Holds the models, the library and the decoded thumbnails, all inside one temporary folder.
    core_test::temp_folder_t t;
    fs::path destination = t / "library";
    asset_test::controller_t c;
    // Records every message box shown during the test as a (text, title) pair.
    core_test::message_boxes_t boxes;
};

TEST_F(AssetSaving, SavedAssetsReloadWithTheirGeometryIdsAndThumbnails)
{
    const auto cube = add("cube.obj", "Cube");
    const auto tetra = add("tetra.ply", "Tetra");
    recording_dialog_t dialog;
    app::save_assets_job(c.manager, {cube, tetra}, destination, dialog);
    // A full run ends with progress 100 and "Done", and shows no message box.
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Done")));
    EXPECT_TRUE(boxes.shown.empty());

    const auto files = asset_files(destination);
    ASSERT_EQ(files.size(), 2u);
    std::set<std::string> ids;
    for (const auto& file : files) {
        const auto info = c.manager.asset_manager->get_asset_params(file.native());
        const auto name = boost::any_cast<std::string>(info.at(p::_name_));
        // Matches each reloaded asset to its source node by name.
        const auto original = name == "Cube" ? cube : tetra;

        const auto id = plexo::parse_guid(boost::any_cast<std::string>(info.at(p::_id_)));
        // The high four bits of byte 6 hold the UUID version, and the top two bits of byte 8 being
        // 10 mark the variant.
        EXPECT_EQ(id.bytes[6] >> 4, 4) << "version 4";
        EXPECT_EQ(id.bytes[8] & 0xC0, 0x80) << "RFC 4122 variant";
        ids.insert(id.str());

        write_blob(t / (name + "-rgb.jpg"), info.at(p::_thumbnail_));
        write_blob(t / (name + "-alpha.jpg"), info.at(p::_thumbnail_alpha_));
        // The colour thumbnail and the alpha mask both come out 512 by 512, one in sRGB and one in
        // grey.
        EXPECT_EQ(identify(t / (name + "-rgb.jpg")), "512 512 JPEG sRGB");
        EXPECT_EQ(identify(t / (name + "-alpha.jpg")), "512 512 JPEG Gray");
        // The preview shows something: the asset's shading in grey levels, not one flat colour
        // (a flat picture spans a few levels of JPEG noise; the tetrahedron's pale faces on the
        // gradient background span about 55, the cube's about 220).
        const auto picture = scenix::jpeg_decompress(boost::any_cast<const scenix::blob_t&>(info.at(p::_thumbnail_)));
        const auto [darkest, brightest] = std::minmax_element(picture.pixels.begin(), picture.pixels.end());
        EXPECT_GT(int(*brightest) - int(*darkest), 40) << name;

        // Reloads the asset and compares its node count and bounds with the source subtree, so the
        // saved geometry must match within 1e-5.
        const auto loaded = c.manager.asset_manager->load(file.native());
        ASSERT_TRUE(loaded) << file;
        const auto source = c.manager.scene_graph->get_path_nodes()->subtree(original->get_path());
        EXPECT_EQ(loaded.graph->get_path_nodes()->size(), source.size()) << name;
        scenix::box_t before;
        app::compute_bounds_of_nodes(scenix::path_node_set_t(source.begin(), source.end()), true, -1, before);
        const auto after = asset_test::bounds_of(*loaded.graph->get_path_nodes());
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(after.min[i], before.min[i], 1e-5f) << name << " min " << i;
            EXPECT_NEAR(after.max[i], before.max[i], 1e-5f) << name << " max " << i;
        }
    }
    EXPECT_EQ(ids.size(), 2u) << "every asset gets its own id";
}

TEST_F(AssetSaving, CancellingDuringTheSecondOfThreeRemovesEveryFileWritten)
{
    const scenix::path_node_set_t assets{add("cube.obj", "Cube"), add("tetra.ply", "Tetra"), add("tri.dae", "Tri")};
    recording_dialog_t dialog;
    std::vector<std::string> names;
    int reports_of_second = 0;
    // Called on each progress report, and returning true cancels. Reports whose message is not an
    // asset name are ignored, and names records the order in which asset names first appear.
    dialog.cancel_when = [&](std::int64_t, const std::string& message) {
        if (message != "Cube" && message != "Tetra" && message != "Tri")
            return false;
        if (std::find(names.begin(), names.end(), message) == names.end())
            names.push_back(message);
        // The second report of the second asset comes from its save, after its file was begun.
        return names.size() == 2 && message == names[1] && ++reports_of_second == 2;
    };
    app::save_assets_job(c.manager, assets, destination, dialog);
    EXPECT_EQ(dialog.last().second, "Cancelled");
    // Cancelling inside the second asset stops the job before the third is begun.
    EXPECT_EQ(names.size(), 2u) << "the third asset is not begun";
    // Nothing remains, not even the first asset's completed file.
    EXPECT_EQ(asset_test::files_below(destination), std::vector<std::string>{});
}

TEST_F(AssetSaving, ASaveThatThrowsEndsTheJobWithAMessageAndRemovesWhatWasWritten)
{
    const auto cube = add("cube.obj", "Cube");
    const auto tetra = add("tetra.ply", "Tetra");
    plexo::iptr<failing_device_t> device(new failing_device_t);
    // The first renderer is made and the second creation throws.
    device->fail_from = 2;
    c.manager.device = device;
    recording_dialog_t dialog;
    app::save_assets_job(c.manager, {cube, tetra}, destination, dialog);
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Cancelled")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The exception's text is carried into the message box.
    EXPECT_TRUE(boxes.shown[0].first.StartsWith("Cannot save asset: ")) << boxes.shown[0].first;
    EXPECT_NE(boxes.shown[0].first.Find("renderer refused"), wxNOT_FOUND);
    EXPECT_EQ(boxes.shown[0].second, "Error");
    // Files written before the throw are removed.
    EXPECT_EQ(asset_test::files_below(destination), std::vector<std::string>{});
}

TEST_F(AssetSaving, CancellingBeforeTheFirstAssetClosesWithCancelled)
{
    const auto cube = add("cube.obj", "Cube");
    recording_dialog_t dialog;
    // Cancels at the very first report.
    dialog.cancel_when = [](std::int64_t, const std::string&) { return true; };
    app::save_assets_job(c.manager, {cube}, destination, dialog);
    // Only the first report and the closing (100, "Cancelled") one, with nothing between them.
    EXPECT_EQ(dialog.reports.size(), 2u);
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Cancelled")));
    EXPECT_TRUE(asset_files(destination).empty());
}

TEST_F(AssetSaving, ThePreviewLeavesTheGraphAsItFoundItAlsoWhenItThrows)
{
    add("cube.obj", "Cube");
    const auto& graph = c.manager.scene_graph;
    // Gives the graph its own params and a camera path to a node that does not exist, so any
    // change the preview makes to either one shows up.
    graph->set_params(graph->make_params({{p::_name_, std::string("mine")}}));
    graph->set_current_camera_path({"nowhere"});
    plexo::iptr<failing_device_t> failing(new failing_device_t);
    const std::vector<std::pair<const char*, plexo::iptr<vorta::i_device_t>>> devices = {{"renders", document_test::real_device()},
                                                                                        {"throws", failing}};
    for (const auto& [what, device] : devices) {
        const auto nodes_before = graph->get_path_nodes();
        const auto params_before = graph->get_params();
        boost::shared_ptr<gilext::any_image_t> image;
        const auto render = [&] { app::render_asset_preview(graph, device, {64, 48}, 2, {}, {}, image); };
        // The failing device keeps fail_from at 1, so its first renderer throws.
        if (device == failing)
            EXPECT_THROW(render(), std::runtime_error);
        else
            EXPECT_NO_THROW(render());
        // An image is produced only when rendering succeeded.
        EXPECT_EQ(bool(image), device != failing) << what;
        const auto nodes_after = graph->get_path_nodes();
        // Node sequence, params and camera path are compared after a throw as well as after a
        // render.
        EXPECT_TRUE(std::equal(nodes_before->begin(), nodes_before->end(), nodes_after->begin(), nodes_after->end())) << what;
        EXPECT_EQ(graph->get_params(), params_before) << what;
        EXPECT_EQ(graph->get_current_camera_path(), scenix::path_t{"nowhere"}) << what;
    }
}

TEST_F(AssetSaving, CancelledPassesLeaveTheAssetWithoutThumbnails)
{
    add("cube.obj", "Cube");
    std::vector<float> seen;
    // The progress callback may run on other threads, so seen is guarded both here and where it is
    // read below.
    std::mutex seen_mutex;
    const auto thumbnail = app::make_thumbnail_function(document_test::real_device(), {64, 64}, 90, {}, [&](float f) {
        std::lock_guard lock(seen_mutex);
        seen.push_back(f);
        return f < 0.2f; // stop at the first pass
    });
    scenix::any_map info{{p::_name_, std::string("Cube")}};
    // The callback stops the render, so neither thumbnail key may be set.
    thumbnail(c.manager.scene_graph, info);
    EXPECT_EQ(info.count(p::_thumbnail_), 0u);
    EXPECT_EQ(info.count(p::_thumbnail_alpha_), 0u);
    std::lock_guard lock(seen_mutex);
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.back(), 0.2f) << "the passes report from 0.2 up";
}

} // namespace
