// The program's footprint over ordinary work: the main window with a textured model at
// 1920 x 1080, then 200 cycles of edit (a material's roughness, every tenth a new texture
// image; recorded for undo), render, undo, render; the resident memory is printed after the
// import and every 25 cycles. Target: once the first 50 cycles have brought the render's
// buffers and the allocator's pools to their working size, the footprint grows by less than
// 16 MB over the remaining 150. Measured with the path tracer under Xvfb on a loaded
// 8-core machine: 174 MB after the import, 388 MB after 25 cycles, 422 MB from cycle 50 to
// 200 (growth 0 MB); with the albedo renderer 224 MB throughout. Needs a display (run it
// under xvfb-run); the renderer is the path tracer unless LUMIVEX_BENCH_RENDERER=albedo.

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/assets/model_import.h"
#include "app/core/commands/multi_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/text/resource_folders.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/commands.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include "support/textured_models.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = boost::filesystem;
namespace sp = scenix::params;
namespace vp = vorta::params;

class bench_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

double resident_mb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Runs the event loop until `done` or 120 s have passed.
template <class Done>
void run_until(Done done)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A change restarts the render: its pass count drops, and the first pass of the changed
// scene follows.
void wait_for_pass(app::app_manager_t& manager, std::uint64_t before)
{
    const auto start = std::chrono::steady_clock::now();
    run_until([&] {
        const std::uint64_t pass = manager.renderer->get_pass();
        const bool restarted = pass < before || std::chrono::steady_clock::now() - start > std::chrono::seconds(2);
        return restarted && pass > 0;
    });
}

scenix::path_node_ptr first_instance(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    for (const auto& node : *graph->get_path_nodes())
        if (node->get_material())
            return node;
    return nullptr;
}

int run()
{
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("lumivex_memory_%%%%-%%%%");
    const fs::path model(
        test_support::write_textured_cube(test_support::model_format::obj, (folder / "model").native(), 200, 120, 40).native());
    for (int i = 0; i < 21; ++i)
        test_support::write_solid_tga((folder / "model" / ("tex" + std::to_string(i) + ".tga")).native(), 1024, 1024,
                                      std::uint8_t(10 * i), 80, std::uint8_t(200 - 5 * i));

    // The build's render core and resources, beside this program.
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    app::set_resource_folders({wxString::FromUTF8((bin.parent_path() / "res").string())});
    app::app_manager_t manager{nullptr};
    manager.history = std::make_shared<app::recent_files_t>();
    manager.device = vorta::create_device(bin.string());
    if (!manager.device) {
        std::fprintf(stderr, "no render device\n");
        return 1;
    }
    auto* frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(1000, 700), 0, wxDEFAULT_FRAME_STYLE);
    manager.main_frame = frame;
    frame->Show();
    frame->init({{app::command_line_key::import_file, model.string()}});
    const char* renderer = std::getenv("LUMIVEX_BENCH_RENDERER");
    const bool albedo = renderer && std::strcmp(renderer, "albedo") == 0;
    manager.renderer->lock();
    manager.set_document_params({{app::document_key::renderer,
                                  plexo::any_map{{sp::_type_, albedo ? vp::_albedo_renderer_ : vp::_gi_renderer_},
                                                 {vp::_resolution_, scenix::math::vec2i(1920, 1080)}}}});
    manager.renderer->unlock({}, true);
    wait_for_pass(manager, ~std::uint64_t(0));
    const auto size = manager.renderer->get_resolution();
    std::printf("rendering %d x %d\n", size[0], size[1]);
    const auto& graph = manager.scene_graph;
    const auto instance = first_instance(graph);
    if (!instance) {
        std::fprintf(stderr, "the model did not import\n");
        return 1;
    }
    std::printf("after the import: %.0f MB\n", resident_mb());

    double at_50 = 0;
    for (int cycle = 1; cycle <= 200; ++cycle) {
        plexo::any_map material = instance->get_material()->get();
        auto front = boost::any_cast<plexo::any_map>(material[sp::_front_]);
        if (cycle % 10 == 0)
            front[sp::_basecolor_] = scenix::make_image_texture((folder / "model" / ("tex" + std::to_string(cycle / 10) + ".tga")).string());
        else
            front[sp::_roughness_] = float(cycle % 7) / 7.0f;
        material[sp::_front_] = front;
        std::uint64_t before = manager.renderer->get_pass();
        frame->execute_and_record_command(app::create_multi_command(
            &manager,
            {scenix::create_node_params_command(graph, scenix::node_params_command_material, instance, instance->get_material_params(),
                                                graph->make_params(material))},
            0x1233));
        wait_for_pass(manager, before);
        before = manager.renderer->get_pass();
        wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
        frame->ProcessWindowEvent(undo);
        wait_for_pass(manager, before);
        if (cycle % 25 == 0) {
            const double mb = resident_mb();
            std::printf("after %3d cycles: %.0f MB (pass %llu)\n", cycle, mb, (unsigned long long)manager.renderer->get_pass());
            std::fflush(stdout);
            if (cycle == 50)
                at_50 = mb;
        }
    }
    const double growth = resident_mb() - at_50;
    std::printf("growth over cycles 50 to 200: %.0f MB (target below 16 MB)\n", growth);
    manager.renderer->stop();
    manager.renderer->join();
    frame->Destroy();
    wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
    boost::system::error_code ec;
    fs::remove_all(folder, ec);
    return growth < 16 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::printf("app_memory_cycles: no display (run it under xvfb-run); skipped\n");
        return 0;
    }
    wxDisableAsserts();
    wxApp::SetInstance(new bench_app);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::printf("app_memory_cycles: the toolkit did not start\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr); // no message box at exit
    int status = 1;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        status = run();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
