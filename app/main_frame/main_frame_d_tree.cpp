// The SD-tree debug view's probe: while the view is on and nothing is being dragged, the
// directional tree of the scene point under the mouse is shown in the D-tree preview.

#include "app/main_frame/main_frame.h"

#include "app/main_frame/d_tree_preview.h"

#include "render_api/hit.h"
#include "render_api/i_guiding_trees.h"
#include "render_api/ids.h"

#include <iostream>
#include <string>

namespace app {

void MainFrame::probe_d_tree(const vorta::math::vec<float, 2>& film)
{
    if (!sd_tree)
        return;
    const vorta::hit_t hit = pick_at_film(film);
    if (hit.is_hit())
        show_d_tree_at(hit.position);
}

void MainFrame::show_d_tree_at(const vorta::math::vec<float, 3>& position)
{
    const auto tree = plexo::iptr<vorta::i_sd_tree_t>::query(sd_tree, vorta::iid_sd_tree);
    if (!tree)
        return;
    if (!d_tree_preview)
        d_tree_preview = new DTreePreview(this);
    const plexo::iptr<vorta::i_d_tree_t> leaf = tree->find_d_tree(position);
    if (!leaf)
        return;
    // Rendering the picture is the costly part: the same leaf is not shown again.
    const auto last = plexo::iptr<vorta::i_d_tree_t>::query(d_tree, vorta::iid_d_tree);
    if (last && leaf->is_same(last))
        return;
    d_tree = leaf;
    d_tree_preview->set_image(leaf->render_image());
    d_tree_preview->Show();
    std::cout << std::string(32, '-') << '\n'
              << "Mean: " << leaf->get_mean() << '\n'
              << "Weight: " << leaf->get_weight() << '\n'
              << "Sum: " << leaf->get_sum() << '\n'
              << "Fraction: " << leaf->get_sampling_fraction() << std::endl;
}

} // namespace app
