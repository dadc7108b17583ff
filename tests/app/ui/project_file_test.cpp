/*
 * Round-trips a scene document through project files using the application manager, a real render
 * device and the progress dialog runner. The fixture builds a document in a fresh temporary folder
 * with a placed mesh, a model asset holding an embedded texture, a moved camera and a 64 by 48
 * albedo renderer. Tests compare saved bytes and rendered pixels across save and open. They feed
 * damaged files and expect the graph, asset manager, render scene and renderer to keep their
 * identity. Others check stale temporary files, defaults for missing settings, out-of-range camera
 * scenes, a save failing on a file size limit, and emptied undo and selection state.
 */
#include "app/core/application/app_manager.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"
#include "app/core/document/unrecognized_format.h"
#include "app/ui/progress_job_runner.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/camera_scenes.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include "support/rich_scene.h"
#include "support/wx_test.h"

#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec2i;
using scenix::math::vec3f;
using pixels_t = std::vector<vorta::render_buffer_t::pixel_t>;

// Reads the whole file as raw bytes; a file that can't be opened gives an empty string.
std::string read_bytes(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, const std::string& bytes)
{
    // Creates or truncates the file, so writing the empty string leaves an empty file.
    std::ofstream(file.string(), std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Returns the message of a thrown std::exception, or "no exception", so a failure text can be
// compared in one expression.
std::string message_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// The first pass the renderer finishes after being resumed; the renderer is paused again.
pixels_t render_pass(const plexo::iptr<vorta::i_renderer_t>& renderer, float min_samples = 0)
{
    std::mutex mutex;
    std::condition_variable done;
    pixels_t pixels;
    bool have = false;
    // The observer runs for each finished pass and takes pixels only from the first whose samples
    // per pixel reach min_samples, so callers can ask for a more converged image.
    const int id = renderer->add_pass_observer([&](const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                                   const std::shared_ptr<vorta::render_stats_t>& stats) {
        float samples = 0;
        {
            // The stats lock is released before the local mutex is taken, so the two are never
            // held together.
            std::lock_guard stats_lock(stats->mutex);
            samples = stats->samples_per_pixel;
        }
        std::lock_guard lock(mutex);
        if (!have && samples >= min_samples) {
            std::lock_guard buffer_lock(buffer->mutex);
            pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
            have = true;
            done.notify_all();
        }
        return true;
    });
    renderer->resume();
    {
        std::unique_lock lock(mutex);
        // If no pass qualifies within 120 seconds the result is empty, which the callers' size
        // checks then catch.
        done.wait_for(lock, std::chrono::seconds(120), [&] { return have; });
    }
    // Pausing leaves the renderer idle between calls, and removing the observer stops later passes
    // from writing to locals about to go out of scope.
    renderer->pause();
    renderer->remove_pass_observer(id);
    return pixels;
}

class ProjectFile : public testing::Test {
protected:
    void SetUp() override
    {
        owner = wxtest::make_frame(wxSize(600, 400));
        // Each % becomes a random hex digit, so separate runs get separate folders.
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_project_%%%%-%%%%");
        fs::create_directories(folder);
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        // Opening runs its reading through this runner, which needs the owner frame made above.
        manager.job_runner = app::make_progress_dialog_runner(owner);
        manager.new_scene();
        build_document();
    }
    void TearDown() override
    {
        wxtest::destroy_now(owner);
        fs::remove_all(folder);
    }

    // A mesh, an imported model asset with an embedded texture, a moved camera and the
    // albedo renderer at 64 x 48.
    void build_document()
    {
        const auto& graph = manager.scene_graph;
        // The Floor group moves its Quad child to z = -20.
        auto group = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Floor")}},
                                                        {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(0, 0, -20)}}, 1, 0, 0);
        graph->add_path_nodes({group});
        graph->add_path_nodes({scenix::create_geometry_instance_path_node(graph, scenix::child_path(group->get_path(), "Quad"),
                                                                          test_support::textured_quad(150.f),
                                                                          {{sp::_name_, std::string("Quad")}}, test_support::plain_colour(0.7f))});

        // One key names both the item holding the checker JPEG data and the texture's file name,
        // tying the texture to that embedded image.
        const plexo::ustring key("model.gltf|*0");
        const auto item = scenix::create_item_node(
            plexo::make_uany_map({{sp::_file_name_, key}, {sp::_data_, test_support::checker_jpeg(16, 250, 120)}}));
        plexo::any_map embedded = scenix::make_image_texture(key.string());
        embedded.emplace(sp::_file_name_, key);
        // This asset only carries the embedded item; the model built next carries the Rig and
        // Panel nodes along with the same items.
        const auto items = scenix::create_asset(plexo::make_uany_map({{sp::_name_, std::string("model")}, {sp::_file_path_, plexo::ustring("model.gltf")}}),
                                                {}, {{key, item}}, false);
        const auto quad = scenix::create_geometry_instance_node(plexo::make_uany_map({{sp::_name_, std::string("Panel")}}),
                                                                test_support::textured_quad(60.f),
                                                                plexo::make_uany_map(test_support::textured(embedded)), items);
        const auto rig = scenix::create_transform_node(
            plexo::make_uany_map({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(30, 0, 10)}}), true, false, false);
        const scenix::path_t rig_path{"Rig"}, quad_path{"Rig", "Panel"};
        const auto model = scenix::create_asset(plexo::make_uany_map({{sp::_name_, std::string("model")}, {sp::_file_path_, plexo::ustring("model.gltf")}}),
                                                {{rig_path, rig}, {quad_path, quad}}, {{key, item}}, true);
        // The model is placed at the path Model, and make_path_nodes adds path nodes for its
        // contents, which is how Model/Rig/Panel comes to exist.
        scenix::path_node_set_t placed{graph->make_path_node({"Model"}, plexo::iptr<scenix::i_node_t>::query(model, scenix::iid_node))};
        scenix::make_path_nodes(graph, {"Model"}, model, placed);
        graph->add_path_nodes(placed);

        const auto camera = scenix::find_path_node(graph, {"Perspective Transform"});
        // The camera's transform must survive the round trip for the before and after images to
        // match.
        camera->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_lookat_},
                                                          {sp::_eye_, vec3f(0.f, -60.f, 300.f)},
                                                          {sp::_target_, vec3f(0.f, 0.f, 0.f)},
                                                          {sp::_up_, vec3f(0.f, 1.f, 0.f)}}));
        // The renderer is locked while the document settings change its type and resolution, then
        // unlocked.
        manager.renderer->lock();
        manager.set_document_params(
            {{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, vec2i(64, 48)}}}});
        manager.renderer->unlock({}, false);
    }

    // The document members whose identity a failed open must keep.
    struct members_t {
        plexo::iptr<scenix::i_scenix_t> graph;
        plexo::iptr<scenix::i_asset_manager_t> assets;
        plexo::iptr<vorta::i_scene_t> scene;
        plexo::iptr<vorta::i_renderer_t> renderer;
    };
    members_t members() const { return {manager.scene_graph, manager.asset_manager, manager.render_scene, manager.renderer}; }
    // Comparing pointers checks that a failed open kept the very same objects, not equal copies;
    // the render then shows the kept renderer still works.
    void expect_unchanged(const members_t& before)
    {
        EXPECT_EQ(manager.scene_graph, before.graph);
        EXPECT_EQ(manager.asset_manager, before.assets);
        EXPECT_EQ(manager.render_scene, before.scene);
        EXPECT_EQ(manager.renderer, before.renderer);
        EXPECT_EQ(render_pass(manager.renderer).size(), 64u * 48u) << "the kept renderer still renders";
    }

    wxFrame* owner = nullptr;
    fs::path folder;
    app::app_manager_t manager{nullptr};
};

TEST_F(ProjectFile, SaveOpenSaveGivesTheSameBytesAndTheSameImage)
{
    // The reference comes from a renderer made the way opening makes one; renders repeat
    // bit for bit, so the reopened document must give the very same pixels.
    auto reference = manager.device->create_renderer(
        boost::any_cast<plexo::any_map>(manager.document_settings.at(dk::renderer)), manager.render_scene);
    reference->set_params(app::make_shutter_params(manager.document_settings));
    reference->unlock({}, false);
    const pixels_t before = render_pass(reference, 32);
    // Stopping, joining and dropping the reference leaves the manager's renderer as the only one
    // on the device.
    reference->stop();
    reference->join();
    reference = nullptr;
    ASSERT_EQ(before.size(), 64u * 48u);
    const fs::path first = folder / "first.lxp", second = folder / "second.lxp";
    manager.save_scene(first);
    const std::string bytes = read_bytes(first);
    ASSERT_GT(bytes.size(), 8u);
    // The file must begin with the fixed eight-byte header that the damaged-file test alters.
    EXPECT_EQ(bytes.substr(0, 8), std::string("lxp\0\0\x0d\x04\0", 8));

    const auto old_graph = manager.scene_graph;
    // The reading runs behind the progress dialog; a quick read can close it before a
    // test could see it, so the title is taken where the job is handed over.
    std::string dialog_title;
    const app::job_runner_t dialog_runner = manager.job_runner;
    // The wrapper records the title and hands the job on unchanged; the original runner is
    // restored after the open.
    manager.job_runner = [&](const std::string& title, const std::string& message, std::int64_t range, const app::job_t& job) {
        dialog_title = title;
        dialog_runner(title, message, range, job);
    };
    manager.open_scene(first);
    manager.job_runner = dialog_runner;
    EXPECT_EQ(dialog_title, "Open Project");
    EXPECT_NE(manager.scene_graph, old_graph);
    EXPECT_TRUE(manager.renderer->is_paused());
    EXPECT_EQ(scenix::to_string(manager.get_current_sensor_path()), "/Perspective Transform");
    EXPECT_TRUE(scenix::find_path_node(manager.scene_graph, {"Model", "Rig", "Panel"}));

    manager.save_scene(second);
    // Identical bytes from the second save show that opening kept everything a save writes.
    EXPECT_EQ(read_bytes(second), bytes) << "save, open, save must give the same file";
    const pixels_t after = render_pass(manager.renderer, 32);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(0, std::memcmp(after.data(), before.data(), sizeof(before[0]) * before.size()))
        << "the reopened image differs";
}

TEST_F(ProjectFile, DamagedFilesAreRefusedAndTheDocumentStays)
{
    const fs::path good = folder / "good.lxp";
    manager.save_scene(good);
    const std::string bytes = read_bytes(good);
    std::string flipped = bytes;
    // Flipping bits in the middle byte damages the body while the header stays intact.
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x5A);

    struct row_t {
        const char* name;
        std::string content;
        const char* message; // null: any failure
        bool unrecognized;
    };
    // The first four rows damage or shorten the file header and must read as an unknown format;
    // the last two keep the header and may fail with any exception.
    const row_t rows[] = {
        {"fourth magic byte 1", std::string("lxp\x01", 4) + bytes.substr(4), "Unrecognized format", true},
        {"upper-case magic", std::string("LXP\0", 4) + bytes.substr(4), "Unrecognized format", true},
        {"three bytes", "lxp", "Unrecognized format", true},
        {"empty file", "", "Unrecognized format", true},
        {"cut body", bytes.substr(0, bytes.size() / 2), nullptr, false},
        {"corrupted body", flipped, nullptr, false},
    };
    const members_t before = members();
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const fs::path file = folder / "damaged.lxp";
        write_bytes(file, r.content);
        bool unrecognized = false;
        std::string message;
        try {
            manager.open_scene(file);
            message = "no exception";
        } catch (const core::unrecognized_format& e) {
            unrecognized = true;
            message = e.what();
        } catch (const std::exception& e) {
            message = e.what();
        }
        // A damaged body may break a nested header too: only a damaged file header must
        // read as an unknown format.
        if (r.message) {
            EXPECT_EQ(unrecognized, r.unrecognized) << message;
            EXPECT_EQ(message, r.message);
        }
        else
            EXPECT_NE(message, "no exception");
        // Every refused file must leave the document as it was, checked after each row.
        expect_unchanged(before);
    }
    // A missing file fails with its own message and must also leave the document alone.
    EXPECT_EQ(message_of([&] { manager.open_scene(folder / "missing.lxp"); }), "Can't open file!");
    expect_unchanged(before);
}

TEST_F(ProjectFile, AKilledSavesTemporaryFileGoesAtTheNextOpenAndSaveErrorsSayWhy)
{
    const fs::path project = folder / "scene.lxp";
    manager.save_scene(project);
    // What a save killed mid-write leaves: its temporary file, unlocked, some time ago.
    const fs::path stale = folder / ".scene.lxp.0123456789abcdef.tmp";
    const fs::path other = folder / ".other.lxp.0123456789abcdef.tmp";
    // other belongs to other.lxp and must survive opening scene.lxp.
    for (const fs::path& file : {stale, other}) {
        write_bytes(file, "cut off");
        fs::last_write_time(file, std::time(nullptr) - 60);
    }
    manager.open_scene(project);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other)) << "another project's file is not ours to remove";

    // The error names the path and the system's reason, here a missing directory.
    EXPECT_EQ(message_of([&] { manager.save_scene(folder / "missing" / "scene.lxp"); }),
              "Can't write file: " + (folder / "missing" / "scene.lxp").string() + ": No such file or directory");
}

TEST_F(ProjectFile, OtherVersionsReadAndMissingSettingsTakeTheirDefaults)
{
    manager.document_settings.erase(dk::anim_fps);
    // One setting is dropped and another given a non-default value, so the open must default the
    // first and keep the second.
    manager.document_settings[dk::anim_quality] = 9.0f;
    const fs::path file = folder / "old.lxp";
    manager.save_scene(file);
    std::string bytes = read_bytes(file);
    // Overwrites the four header bytes after the first four, giving a file the current save would
    // not write, which must still open.
    bytes.replace(4, 4, std::string("\x01\x00\x03\x00", 4));
    write_bytes(file, bytes);

    manager.open_scene(file);
    // anim_fps, absent from the file, is read as 25.
    EXPECT_EQ(boost::any_cast<float>(manager.document_settings.at(dk::anim_fps)), 25.0f);
    EXPECT_EQ(boost::any_cast<float>(manager.document_settings.at(dk::anim_quality)), 9.0f);
    EXPECT_EQ(render_pass(manager.renderer).size(), 64u * 48u);
}

TEST_F(ProjectFile, AStoredSceneOutsideTheCamerasScenesReadsAsTheNearestOne)
{
    struct row_t {
        int stored;
        int read;
    } rows[] = {{7, 0}, {-2, 0}, {0, 0}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.stored);
        const auto camera = scenix::find_camera_by_name(manager.scene_graph, "Perspective").second;
        ASSERT_EQ(scenix::camera_scene_count(camera), 1);
        const scenix::map_ptr local = camera->get_local_params();
        camera->set_local_params(manager.scene_graph->make_params(
            scenix::merge(local ? local->get() : plexo::any_map{}, {{sp::_current_scene_, row.stored}})));
        const fs::path file = folder / "edited.lxp";
        manager.save_scene(file);
        manager.open_scene(file);
        const auto read = scenix::find_camera_by_name(manager.scene_graph, "Perspective").second;
        ASSERT_TRUE(read);
        EXPECT_EQ(scenix::camera_current_scene(read), row.read);
        // The read index must also work for looking up that scene's time.
        EXPECT_NO_THROW(scenix::camera_scene_time(read, scenix::camera_current_scene(read)));
    }
}

TEST_F(ProjectFile, FailingSaveThrowsAndKeepsTheOldFile)
{
    const fs::path file = folder / "kept.lxp";
    manager.save_scene(file);
    const std::string old_bytes = read_bytes(file);
    // The saved document grows so that the new file needs more room than the old one.
    manager.document_settings["padding"] = std::string(old_bytes.size() + 4096, 'x');

    // The limit applies to a child process, so this test process keeps writing normally.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A limit of the old size plus 1024 bytes lets the old file exist but not the padded new
        // one.
        const rlimit limit{rlim_t(old_bytes.size() + 1024), rlim_t(old_bytes.size() + 1024)};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        try {
            manager.save_scene(file);
        } catch (const std::exception&) {
            code = 0;
        }
        // _exit ends the child without running the copied process's normal exit handling; code 0
        // means the save threw.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failing save did not throw";
    // The old file keeps its bytes and stays alone in the folder, so the failed save neither
    // replaced it nor left a temporary file.
    EXPECT_EQ(read_bytes(file), old_bytes);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"kept.lxp"}) << "a temporary file was left";
}

TEST_F(ProjectFile, OpeningEmptiesTheUndoStacksAndTheSelection)
{
    const fs::path file = folder / "p.lxp";
    // Saving before the selection and undo entry are made keeps them out of the file.
    manager.save_scene(file);
    manager.set_selection({scenix::find_path_node(manager.scene_graph, {"Floor", "Quad"})});
    ASSERT_FALSE(manager.selected_geometry_instances.empty());
    // A command manager is created here and given one recorded params command to undo.
    command::create_command_manager(nullptr, command::iid_command_manager, manager.command_manager.out());
    manager.command_manager->record(app::create_params_command(&manager, {{dk::anim_fps, 5.0f}}, {{dk::anim_fps, 6.0f}}, 0x1200), nullptr);
    manager.open_scene(file);
    // After the open nothing is left to undo and no node is selected.
    EXPECT_FALSE(manager.command_manager->peek_undo());
    EXPECT_TRUE(manager.selection.empty());
    EXPECT_TRUE(manager.selected_geometry_instances.empty());
}

} // namespace
