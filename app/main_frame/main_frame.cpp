#include "app/main_frame/main_frame.h"

#include "app/application/key_filter.h"
#include "app/core/app_keys.h"
#include "app/core/app_manager.h"
#include "app/core/message_box.h"
#include "app/core/model_placement.h"
#include "app/core/unrecognized_format.h"
#include "app/main_frame/main_frame_ids.h"
#include "app/ui/progress_job_runner.h"

#include "render_api/i_renderer.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <boost/any.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace fs = boost::filesystem;

namespace app {
namespace {

std::int64_t steady_now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One colour byte of a linear value: scaled, raised to the display exponent, clamped (a NaN
// shows as full intensity rather than black).
unsigned char tone_map_channel(float value, float scale, float exponent)
{
    const float v = std::exp(exponent * std::log(value * scale));
    return static_cast<unsigned char>(255.0f * std::max(std::min(v, 1.0f), 0.0f));
}

} // namespace

MainFrame::MainFrame(app_manager_t* application, const wxString& title, const wxPoint& position, const wxSize& size,
                     int fsaa_samples, long style)
    : wxFrame(nullptr, wxID_ANY, title, position, size, style),
      application(application),
      fsaa_samples(fsaa_samples),
      // An hour back, so the first buffer is always tone-mapped.
      tone_mapped_stamp(steady_now_ns() - 3'600'000'000'000)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0);
    SetStatusText(_("Welcome to Lumivex!"), 0);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_PAINT, &MainFrame::OnPaint, this);
    // Reading a project runs behind a progress dialog over this window.
    application->job_runner = make_progress_dialog_runner(this);
}

MainFrame::~MainFrame()
{
    forget_renderer();
    application->job_runner = run_job_here;
}

void MainFrame::init(const plexo::any_map& command_line)
{
    if (const auto it = command_line.find(command_line_key::project); it != command_line.end())
        open_project(fs::path(boost::any_cast<const std::string&>(it->second)));
    else
        application->new_scene();
    watch_renderer();
    if (const auto it = command_line.find(command_line_key::import_file); it != command_line.end())
        import_model(fs::path(boost::any_cast<const std::string&>(it->second)));
    if (application->renderer)
        application->renderer->resume();
}

bool MainFrame::open_project(const fs::path& file)
{
    forget_renderer();
    if (application->renderer)
        application->renderer->lock();
    wxString failure;
    try {
        application->open_scene(file);
        application->history->add_file(wxString::FromUTF8(file.string()));
        return true;
    } catch (const core::unrecognized_format&) {
        failure = _("Unrecognized file format");
    } catch (const std::exception&) {
        failure = _("Can't open file");
    }
    // The document stays; so does its renderer, which runs on.
    if (application->renderer)
        application->renderer->unlock({}, false);
    message_box(failure + "\n" + wxString::FromUTF8(file.string()), _("Open Project"));
    return false;
}

bool MainFrame::import_model(const fs::path& file)
{
    const auto& renderer = application->renderer;
    if (!renderer)
        return false;
    // The render scene takes the graph's changes over when the renderer is unlocked.
    renderer->lock();
    bool imported = false;
    try {
        imported = add_model_to_scene(application->scene_graph, file);
    } catch (...) {
        renderer->unlock({}, false);
        throw;
    }
    renderer->unlock({}, false);
    if (!imported)
        message_box(_("Can't import file") + "\n" + wxString::FromUTF8(file.string()), _("Import Model"));
    return imported;
}

int MainFrame::command_id(key_command command) const
{
    switch (command) {
    case key_command::none: return wxID_NONE;
    case key_command::delete_selection: return app::command_id::delete_selection;
    case key_command::make_asset_package: return app::command_id::make_asset_package;
    case key_command::create_materials: return app::command_id::create_materials;
    case key_command::import_materials: return app::command_id::import_materials;
    case key_command::export_scene: return app::command_id::export_scene;
    case key_command::undo: return wxID_UNDO;
    case key_command::redo: return wxID_REDO;
    case key_command::save: return wxID_SAVE;
    case key_command::open: return wxID_OPEN;
    case key_command::group: return app::command_id::group;
    case key_command::ungroup: return app::command_id::ungroup;
    case key_command::render_global_illumination: return app::command_id::render_gi;
    case key_command::render_albedo: return app::command_id::render_albedo;
    case key_command::render_normal: return app::command_id::render_normal;
    case key_command::render_depth: return app::command_id::render_depth;
    case key_command::render_direct_light: return app::command_id::render_direct;
    case key_command::zoom_extents: return app::command_id::zoom_extents;
    case key_command::zoom_extents_selected: return app::command_id::zoom_extents_selected;
    case key_command::hide: return app::command_id::hide;
    case key_command::unhide_all: return app::command_id::unhide_all;
    }
    return wxID_NONE;
}

void MainFrame::show_sd_tree(bool on) { show_debug_object("sd tree", on); }
void MainFrame::show_c_tree(bool on) { show_debug_object("c tree", on); }
void MainFrame::show_light_bvh(bool on) { show_debug_object("light bvh", on); }

void MainFrame::show_debug_object(const char* name, bool on)
{
    plexo::iptr<vorta::i_object_t> object;
    if (on && application->renderer)
        application->renderer->get_object(plexo::ustring(name), object);
    debug_objects[name] = object;
    Refresh();
}

MainFrame::picture_t MainFrame::picture() const
{
    std::lock_guard lock(picture_mutex);
    return tone_mapped;
}

void MainFrame::watch_renderer()
{
    forget_renderer();
    if (!application->renderer)
        return;
    pass_observer_id = application->renderer->add_pass_observer(
        [this](const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>&) {
            return on_pass(buffer);
        });
}

void MainFrame::forget_renderer()
{
    // The renderer calls its observers under its own mutex, so once the removal returns
    // no pass is inside on_pass any more.
    if (pass_observer_id >= 0 && application->renderer)
        application->renderer->remove_pass_observer(pass_observer_id);
    pass_observer_id = -1;
}

bool MainFrame::on_pass(const std::shared_ptr<vorta::render_buffer_t>& buffer)
{
    if (!buffer)
        return true;
    {
        std::lock_guard source_lock(buffer->mutex);
        std::lock_guard lock(picture_mutex);
        if (buffer->stamp == tone_mapped_stamp)
            return true;
        const float exponent = std::clamp(buffer->gamma, 0.001f, 1000.0f) * 0.45454544f;
        const std::size_t count = std::size_t(buffer->width) * std::size_t(buffer->height);
        tone_mapped.width = buffer->width;
        tone_mapped.height = buffer->height;
        tone_mapped.rgb.resize(3 * count);
        const auto& pixels = buffer->pixels;
        const float* scale = buffer->scale;
        unsigned char* out = tone_mapped.rgb.data();
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, std::min(count, pixels.size())),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i)
                                  for (int c = 0; c < 3; ++c)
                                      out[3 * i + c] = tone_map_channel(pixels[i][c], scale[c], exponent);
                          });
        tone_mapped_stamp = buffer->stamp;
    }
    CallAfter([this] { Refresh(false); });
    return true;
}

void MainFrame::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const picture_t shown = picture();
    const wxSize client = GetClientSize();
    if (shown.width <= 0 || shown.height <= 0 || client.x <= 0 || client.y <= 0)
        return;
    // The whole picture, as large as the window allows, centred.
    const double scale = std::min(double(client.x) / shown.width, double(client.y) / shown.height);
    const int w = std::max(1, int(shown.width * scale));
    const int h = std::max(1, int(shown.height * scale));
    wxImage image(shown.width, shown.height, const_cast<unsigned char*>(shown.rgb.data()), true);
    dc.DrawBitmap(wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_BILINEAR)), (client.x - w) / 2, (client.y - h) / 2);
}

void MainFrame::OnClose(wxCloseEvent&)
{
    // Nothing in this window changes the document, so there is nothing to ask before
    // closing; the renderer stops for good and the controller forgets the windows.
    forget_renderer();
    if (application->renderer)
        application->renderer->stop();
    application->detach_windows();
    Destroy();
}

} // namespace app
