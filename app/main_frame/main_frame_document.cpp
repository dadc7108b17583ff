// The document side of the main window as start-up needs it: open a project or make a
// new document, import the model of the command line, start rendering, and show each
// pass, tone-mapped, in the viewport. Closing stops the renderer for good.

#include "app/main_frame/main_frame.h"

#include "app/core/app_keys.h"
#include "app/core/app_manager.h"
#include "app/core/message_box.h"
#include "app/core/model_placement.h"
#include "app/core/unrecognized_format.h"

#include "render_api/i_renderer.h"

#include <wx/intl.h>

#include <boost/any.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace fs = boost::filesystem;

namespace app {
namespace {

// One colour byte of a linear value: scaled, raised to the display exponent, clamped (a NaN
// shows as full intensity rather than black).
unsigned char tone_map_channel(float value, float scale, float exponent)
{
    const float v = std::exp(exponent * std::log(value * scale));
    return static_cast<unsigned char>(255.0f * std::max(std::min(v, 1.0f), 0.0f));
}

} // namespace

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
    update_render_mode_menu();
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

void MainFrame::show_sd_tree(bool on) { show_debug_object("sd tree", sd_tree, on); }
void MainFrame::show_c_tree(bool on) { show_debug_object("c tree", c_tree, on); }
void MainFrame::show_light_bvh(bool on) { show_debug_object("light bvh", light_bvh, on); }

void MainFrame::show_debug_object(const char* name, plexo::iptr<vorta::i_object_t>& kept, bool on)
{
    plexo::iptr<vorta::i_object_t> object;
    if (on && application->renderer)
        application->renderer->get_object(plexo::ustring(name), object);
    kept = object;
    canvas->Refresh();
}

canvas_picture_t MainFrame::picture() const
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
    CallAfter([this] { canvas->Refresh(false); });
    return true;
}

void MainFrame::OnClose(wxCloseEvent&)
{
    // Nothing in this window changes the document yet, so there is nothing to ask before
    // closing; the renderer stops for good and the controller forgets the windows.
    forget_renderer();
    if (application->renderer)
        application->renderer->stop();
    application->detach_windows();
    Destroy();
}

void MainFrame::OnExit(wxCommandEvent&)
{
    // Exactly like the window's close button.
    Close(false);
}

} // namespace app
