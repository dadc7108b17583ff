// The debug views of the renderer's guiding trees and light hierarchy, which the
// application's key filter switches on and off.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"

#include "render_api/i_guiding_trees.h"
#include "render_api/i_renderer.h"
#include "render_api/ids.h"

namespace app {

void MainFrame::show_sd_tree(bool on)
{
    show_debug_object("sd tree", sd_tree, on);
    canvas->set_sd_tree_view(plexo::iptr<vorta::i_sd_tree_t>::query(sd_tree, vorta::iid_sd_tree));
}

void MainFrame::show_c_tree(bool on)
{
    show_debug_object("c tree", c_tree, on);
    canvas->set_c_tree_view(plexo::iptr<vorta::i_c_tree_t>::query(c_tree, vorta::iid_c_tree));
}

void MainFrame::show_light_bvh(bool on)
{
    show_debug_object("light bvh", light_bvh, on);
    canvas->set_light_bvh_view(plexo::iptr<vorta::i_light_bvh_t>::query(light_bvh, vorta::iid_light_bvh));
}

// On: the renderer's object of that name, when it has one (otherwise nothing changes). Off:
// dropped.
void MainFrame::show_debug_object(const char* name, plexo::iptr<vorta::i_object_t>& kept, bool on)
{
    if (on) {
        plexo::iptr<vorta::i_object_t> object;
        if (!application->renderer || !application->renderer->get_object(plexo::ustring(name), object) || !object)
            return;
        kept = object;
    } else {
        kept = nullptr;
    }
    update_gl_canvas();
}

} // namespace app
