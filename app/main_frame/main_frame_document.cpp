// The debug views of the renderer's guiding trees and light hierarchy, which the
// application's key filter switches on and off.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"

#include "render_api/i_renderer.h"

namespace app {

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

} // namespace app
