// The controller's start and end outside the windows: the scene-graph library and the
// floating-point mode, the crash reporter, the command line, the shut-down order.

#include "app/core/application/app_manager.h"

#include "app/core/application/crash_report.h"
#include "app/core/document/app_keys.h"
#include "app/core/log/crash_handler.h"

#include "render_api/loader.h"

#include "scenix/object_factory.h"

#include "plexo/multi_object_factory.h"

#include <wx/cmdline.h>

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <xmmintrin.h>

namespace fs = boost::filesystem;

namespace app {
namespace {

// MXCSR's denormals-are-zero flag (xmmintrin.h names only flush-to-zero).
constexpr unsigned mxcsr_denormals_are_zero = 0x0040;

// Made absolute against the folder the program was started in.
std::string absolute_utf8(const wxString& argument)
{
    return fs::absolute(fs::path(argument.utf8_string())).lexically_normal().string();
}

} // namespace

void app_manager_t::init_scene_library()
{
    // Denormals make the render core's and the viewport's arithmetic many times slower and
    // change no picture.
    _mm_setcsr(_mm_getcsr() | _MM_FLUSH_ZERO_ON | mxcsr_denormals_are_zero);

    scenix::init_fbx_manager();

    // Every graph, asset manager and serializer of the program comes from this one
    // factory; more component libraries can join the set without their users changing.
    std::set<plexo::iptr<plexo::i_object_factory_t>> factories{scenix::object_factory()};
    plexo::multi_object_factory_t::create(plexo::iptr<plexo::i_unknown_t>(), factories, plexo::iid_object_factory,
                                          object_factory.out());
}

bool app_manager_t::init_crash_reporter()
{
    const fs::path& tmp = get_path(path_key::tmp);
    if (tmp.empty())
        return false;
    const std::filesystem::path folder = std::filesystem::path(tmp.string()) / "crashpad";
    write_crash_reports(folder, make_crash_annotations());
    return crash_handler_t::install(folder);
}

void app_manager_t::on_init_cmd_line(wxCmdLineParser& parser)
{
    static const wxCmdLineEntryDesc table[] = {
        {wxCMD_LINE_PARAM, "in", "input file", "name of the file to load", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_OPTION, "i", "inportfile", "name of file to import", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(table);
}

bool app_manager_t::on_cmd_line_parsed(wxCmdLineParser& parser)
{
    if (parser.GetParamCount() > 0)
        command_line[command_line_key::project] = absolute_utf8(parser.GetParam(0));
    wxString import_file;
    if (parser.Found("i", &import_file))
        command_line[command_line_key::import_file] = absolute_utf8(import_file);
    return true;
}

void app_manager_t::shutdown()
{
    renderer = nullptr; // its destructor joins the render thread
    render_scene = nullptr;
    vorta::release_device(device);
    scene_graph = nullptr;
    selection.clear();
    selected_assets.clear();
    selected_geometry_instances.clear();
    asset_manager = nullptr;
    scenix::cleanup_fbx_manager();
}

void app_manager_t::detach_windows()
{
    main_frame = nullptr;
    library = nullptr;
    editor = nullptr;
    // Children of the main window: they go with it.
    selection_manager = nullptr;
    outliner = nullptr;
}

float app_manager_t::get_current_time() const
{
    const auto it = document_settings.find(document_key::current_time);
    if (it == document_settings.end())
        return 0.0f;
    const float* time = boost::any_cast<float>(&it->second);
    return time ? *time : 0.0f;
}

} // namespace app
