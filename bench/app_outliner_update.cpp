// The outliner following the scene graph: 1,000 path nodes added under an expanded item,
// once by one command and once by 1,000 commands (each followed by the event loop, as
// when a user repeats an action), timed until the tree control shows all of them; and how
// many full rebuilds that took. Target: no rebuild at all, and the tree up to date within
// 0.5 s in either case (measured: 0.04 s and 0.43 s under Xvfb). Needs a display (run it
// under xvfb-run).

#include "app/core/application/app_manager.h"
#include "app/core/text/resource_folders.h"
#include "app/outliner/outliner.h"

#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/params.h"

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace sp = scenix::params;
using clock_type = std::chrono::steady_clock;

class bench_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Runs the event loop until the item under the scene item named `parent_name` shows `count`
// children; the seconds that took.
double run_until_shown(app::Outliner& outliner, const wxDataViewItem& parent, int count, clock_type::time_point start)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (outliner.tree->GetChildCount(parent) < count) {
        loop->YieldFor(wxEVT_CATEGORY_ALL);
        if (clock_type::now() - start > std::chrono::seconds(20))
            break;
    }
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

scenix::path_node_ptr new_sphere(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& parent, int i)
{
    return scenix::create_sphere_path_node(graph, parent, {{sp::_name_, "Sphere " + std::to_string(i)}}, {});
}

void run(const char* what, bool one_command)
{
    app::app_manager_t manager{nullptr};
    manager.scene_graph = scenix::create_scenix();
    const auto& graph = manager.scene_graph;
    const auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Holder")}}, {}, 1, 0, 0);
    graph->add_path_nodes({holder});
    auto* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* outliner = new app::Outliner(parent, &manager, "Outliner", wxPoint(20, 20), wxSize(300, 600), wxDEFAULT_FRAME_STYLE);
    manager.outliner = outliner;
    outliner->Show();
    const wxDataViewItem scene = outliner->tree->GetNthChild(wxDataViewItem(), 0);
    const wxDataViewItem item = outliner->tree->GetNthChild(scene, 0);
    // As the user's click does: the control asks (its only event for a container without
    // children), then expands onto what the answer read.
    wxDataViewEvent asking(wxEVT_DATAVIEW_ITEM_EXPANDING, outliner->tree, item);
    outliner->tree->ProcessWindowEvent(asking);
    outliner->tree->Expand(item);
    wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
    const std::size_t rebuilds = outliner->items().rebuild_count();

    const auto start = clock_type::now();
    if (one_command) {
        scenix::path_node_set_t nodes;
        for (int i = 0; i < 1000; ++i)
            nodes.insert(new_sphere(graph, holder->get_path(), i));
        scenix::create_node_command(graph, scenix::node_command_add, nodes)->execute({}, {});
    } else {
        for (int i = 0; i < 1000; ++i) {
            scenix::create_node_command(graph, scenix::node_command_add, {new_sphere(graph, holder->get_path(), i)})->execute({}, {});
            wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        }
    }
    const double seconds = run_until_shown(*outliner, item, 1000, start);
    std::printf("%-28s %4d items shown in %7.3f s, %zu full rebuilds\n", what, outliner->tree->GetChildCount(item), seconds,
                outliner->items().rebuild_count() - rebuilds);
    std::fflush(stdout);
    manager.outliner = nullptr;
    parent->Destroy();
    wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::printf("app_outliner_update: no display (run it under xvfb-run); skipped\n");
        return 0;
    }
    // The icons of the build's resource folder, beside the program's folder.
    const auto bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    app::set_resource_folders({wxString::FromUTF8((bin.parent_path() / "res").string())});
    wxApp::SetInstance(new bench_app);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::printf("app_outliner_update: the toolkit did not start\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr); // no message box at exit
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        run("1,000 nodes, one command", true);
        run("1,000 nodes, 1,000 commands", false);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
