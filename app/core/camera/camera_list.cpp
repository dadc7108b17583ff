/*
 * Builds the camera picker list. It walks each top-level path node's subtree, keeps the first
 * camera found there, and records that camera's UTF-8 `_name_` with its path. It then sorts the
 * list by name, comparing UTF-16 code units. Names pass through a lossy UTF-8 decode first, so
 * malformed bytes still convert and compare.
 */
#include "app/core/camera/camera_list.h"

#include "app/core/text/utf8_text.h"

#include "scenix/ids.h"
#include "scenix/params.h"

#include <algorithm>

namespace app {

namespace {

std::u16string utf16(const std::string& utf8)
{
    return to_utf16(decode_utf8_lossy(utf8));
}

bool is_camera(const scenix::path_node_ptr& node)
{
    return node && node->get_node() && plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), scenix::iid_camera);
}

} // namespace

bool utf16_less(const std::string& a, const std::string& b)
{
    return utf16(a) < utf16(b);
}

std::vector<camera_entry_t> list_cameras(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    std::vector<camera_entry_t> out;
    if (!graph)
        return out;
    const auto index = graph->get_path_nodes();
    const scenix::path_t root = graph->get_root_path();
    for (const auto& top : index->children(root)) {
        for (const auto& node : index->subtree(top->get_path())) {
            if (!is_camera(node))
                continue;
            const auto& params = node->get_params()->get();
            const auto name = params.find(scenix::params::_name_);
            // A `_name_` that is missing or does not hold a std::string adds no entry, yet the
            // break below still runs, so later cameras in the same subtree are never tried.
            if (name != params.end())
                if (const auto* text = boost::any_cast<std::string>(&name->second))
                    out.push_back({*text, node->get_path()});
            break; // only the first camera of a top-level subtree is offered
        }
    }
    // Stable sort: entries with equal names keep the order of their top-level subtrees.
    std::stable_sort(out.begin(), out.end(),
                     [](const camera_entry_t& a, const camera_entry_t& b) { return utf16_less(a.name, b.name); });
    return out;
}

} // namespace app
