#pragma once

// What the outliner shows of a path node: whether it gets an item at all, its kind and
// icon, its text, and the order of siblings. No windows: the tree logic and its tests use
// these as they are.

#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include <string>
#include <vector>

namespace app {

// The kinds of outliner items; the first that a path node's node answers decides.
enum class outliner_kind {
    none, // no item: cameras, lights, materials and anything else
    unresolved, // a reference to an asset that could not be loaded
    main_asset, // an imported model
    asset,
    transform,
    instance, // a geometry instance or a multi-geometry instance (a leaf)
};

// Positions in the outliner's image list, in the order its icons are loaded.
enum outliner_image : int {
    outliner_image_scene = 0,
    outliner_image_main_asset = 1,
    outliner_image_asset = 2,
    outliner_image_unresolved = 3,
    outliner_image_transform = 4,
    outliner_image_instance = 5,
};

// The icon names of the image list, by image index.
extern const char* const outliner_icon_names[6];

outliner_kind outliner_kind_of(const scenix::path_node_ptr& place);
int outliner_image_of(outliner_kind kind);
// Containers can be expanded (even before their children are read); leaves cannot.
bool is_outliner_container(outliner_kind kind);

// True for the children the outliner lists: not the holder of a camera or of a light.
bool outliner_lists(const scenix::path_node_ptr& place);

// The path node's `_name_` as stored (UTF-8 bytes, not checked); empty when it is missing
// or not text.
std::string outliner_name(const scenix::path_node_ptr& place);
// A name as the tree shows it: bytes that are not UTF-8 become replacement characters, so
// a name from an imported file can always be shown.
std::wstring outliner_text(const std::string& name);

// The main asset: the node answers iid_asset and the asset is not secondary.
bool is_main_asset(const scenix::path_node_ptr& place);

// What siblings are ordered by: main assets first, then names as unsigned bytes (a proper
// prefix first), then main assets among themselves by name too.
struct outliner_sort_key_t {
    bool main = false;
    std::string name;

    friend bool operator<(const outliner_sort_key_t& a, const outliner_sort_key_t& b)
    {
        if (a.main != b.main)
            return a.main;
        return a.name < b.name; // std::string compares bytes as unsigned char
    }
};
outliner_sort_key_t outliner_sort_key(const scenix::path_node_ptr& place);

// Whether a sorts before b among siblings: a strict weak ordering (never true for (x, x),
// nor for both orders of a pair), so any sort may use it.
bool compare_outliner_items(const scenix::path_node_ptr& a, const scenix::path_node_ptr& b);

// `places` sorted by compare_outliner_items (each key read once).
void sort_outliner_items(std::vector<scenix::path_node_ptr>& places);

// The children of `path` that get an item, in sibling order: listed (outliner_lists), of a
// kind other than none.
std::vector<scenix::path_node_ptr> outliner_children(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& path);

} // namespace app
