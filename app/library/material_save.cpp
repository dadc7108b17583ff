/*
 * Saves a material node into a folder as a material file with copies of its image textures beside
 * it. save_material picks a free stem, works on a copy of the material, and has save_t walk its
 * maps. Each image texture gets a file named after the stem and the key it sits under. The
 * texture's own file is copied when found; otherwise, unless the texture carries embedded data,
 * the JPEG held by the node's asset is decoded and written out. Every file made is recorded in
 * save_t, so any exception removes them all before being rethrown. On success the made files and
 * the material file are added to `written`.
 */
#include "app/library/material_save.h"

#include "app/core/document/param_access.h"
#include "app/core/materials/material_file_writer.h"
#include "app/core/materials/material_preview.h"
#include "app/core/render/preview_thumbnails.h"
#include "app/core/text/display_text.h"
#include "app/core/text/unique_path.h"
#include "app/core/text/utf8_text.h"
#include "app/library/material_file.h"

#include "imaging/image_io.h"
#include "scenix/ids.h"
#include "scenix/jpeg.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <wx/log.h>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <map>
#include <stdexcept>

namespace app {

namespace fs = boost::filesystem;
namespace params = scenix::params;

namespace {

// What one save has made so far, so that a failure can take it back.
struct save_t {
    // Both of these are references to the caller's arguments, so a save_t must not outlive the
    // save_material call.
    const plexo::iptr<scenix::i_scenix_t>& graph;
    const plexo::iptr<plexo::i_unknown_t>& node;
    fs::path folder;
    std::string stem;
    // Used both for the extracted JPEG textures and for the preview thumbnails.
    int jpeg_quality;
    // The former `_file_name_` of each texture copied so far, to the name of its copy.
    std::map<plexo::ustring, plexo::ustring> copies;
    // Texture files this save created, removed by discard_made on failure.
    std::set<fs::path> made;

    void collect_textures(plexo::any_map& map, const plexo::ustring& key);
    bool copy_texture_file(plexo::any_map& texture, const plexo::ustring& key, const plexo::ustring& former);
    void extract_asset_image(plexo::any_map& texture, const plexo::ustring& key, const plexo::ustring& former);
    void point_at(plexo::any_map& texture, const plexo::ustring& former, const fs::path& copy);
    void discard_made() const;
};

bool is_image_texture(const plexo::any_map& map)
{
    // A map counts as an image texture only when `_type_` holds a plexo::ustring equal to
    // `_image_texture_`.
    const auto* type = find_param<plexo::ustring>(map, params::_type_);
    return type && *type == params::_image_texture_;
}

// `key` is the entry key under which `map` sits, empty at the root, and it ends up in the names of
// the copies.
void save_t::collect_textures(plexo::any_map& map, const plexo::ustring& key)
{
    if (!is_image_texture(map)) {
        // A texture map is not recursed into; only maps that are not image textures are searched
        // further.
        for (auto& [entry_key, value] : map)
            if (auto* nested = boost::any_cast<plexo::any_map>(&value))
                collect_textures(*nested, entry_key);
        return;
    }
    const auto* file_name = find_param<plexo::ustring>(map, params::_file_name_);
    if (!file_name)
        return;
    const plexo::ustring former = *file_name;
    // A texture whose former file name was already copied points at that copy, so two uses of one
    // image give one file.
    if (const auto copy = copies.find(former); copy != copies.end()) {
        map[params::_file_name_] = copy->second;
        map[params::_file_path_] = copy->second;
        return;
    }
    // The sources are tried in a fixed order: the file on disk, then data embedded in the map,
    // then the asset's image.
    if (copy_texture_file(map, key, former))
        return;
    if (map.count(params::_data_))
        return; // the data travels inside the material file
    extract_asset_image(map, key, former);
}

void save_t::point_at(plexo::any_map& texture, const plexo::ustring& former, const fs::path& copy)
{
    // Both keys get the bare file name, which resolves because save_material adds the folder to
    // the preview's base folders.
    const plexo::ustring name(to_utf8(std::filesystem::path(copy.filename().native())));
    texture[params::_file_name_] = name;
    texture[params::_file_path_] = name;
    copies[former] = name;
}

// False when the texture names no file that can be found, so that the other sources are
// tried; true when that file was dealt with (copied, or left as it was after a failed copy).
bool save_t::copy_texture_file(plexo::any_map& texture, const plexo::ustring& key, const plexo::ustring& former)
{
    const auto* file_path = find_param<plexo::ustring>(texture, params::_file_path_);
    if (!file_path)
        return false;
    // The path is resolved by the scene graph relative to `node` before checking whether it
    // exists.
    const fs::path resolved = graph->resolve_path(utf8_path(file_path->string()), node).native();
    if (!fs::exists(resolved))
        return false;
    // Example: stem "Gold", key "k" and a resolved "/tex/a.png" give "Gold-k.png" in the folder
    // before make_unique_path.
    fs::path name = utf8_path(stem + "-" + key.string()).native();
    name += resolved.extension();
    const fs::path target = make_unique_path(folder / name);
    boost::system::error_code error;
    // copy_options::none makes an existing target an error rather than an overwrite.
    fs::copy_file(resolved, target, fs::copy_options::none, error);
    if (error) {
        // A copy cut off half-way is not worth keeping; the material goes on naming the
        // original, which at least exists on this machine.
        boost::system::error_code ignored;
        // On file_exists the target belongs to someone else, so it is kept.
        if (error != boost::system::errc::file_exists)
            fs::remove(target, ignored);
        wxLogWarning("Cannot copy the texture \"%s\" to \"%s\": %s", display_path(resolved), display_path(target),
                     display_text(error.message()));
        // Returning true after a failure stops the asset extraction from being tried for this
        // texture.
        return true;
    }
    made.insert(target);
    point_at(texture, former, target);
    return true;
}

template <class Image>
boost::shared_ptr<gilext::any_image_t> image_from_jpeg(const scenix::jpeg_image_t& jpeg)
{
    using pixel_t = typename Image::value_type;
    const int channels = boost::gil::num_channels<pixel_t>::value;
    const auto w = jpeg.size[0], h = jpeg.size[1];
    // Example: a 4×2 RGB image must hold exactly 24 bytes. Any other count throws before the copy
    // reads past the buffer.
    if (jpeg.pixels.size() != std::size_t(w) * std::size_t(h) * std::size_t(channels))
        throw std::runtime_error("JPEG: the decoded pixels do not match the image size");
    Image image(w, h);
    // The row stride is the width times the channel count in bytes, matching a
    // one-byte-per-channel pixel.
    boost::gil::copy_pixels(
        boost::gil::interleaved_view(w, h, reinterpret_cast<const pixel_t*>(jpeg.pixels.data()), std::ptrdiff_t(w) * channels),
        boost::gil::view(image));
    return boost::make_shared<gilext::any_image_t>(std::move(image));
}

// An 8-bit RGB image for 3 channels, else 8-bit gray.
boost::shared_ptr<gilext::any_image_t> decoded_image(const scenix::jpeg_image_t& jpeg)
{
    return jpeg.channels == 3 ? image_from_jpeg<gilext::rgb8_image_t>(jpeg) : image_from_jpeg<gilext::gray8_image_t>(jpeg);
}

void save_t::extract_asset_image(plexo::any_map& texture, const plexo::ustring& key, const plexo::ustring& former)
{
    // A node without an asset, an asset without the item, or a missing item each return quietly,
    // and the texture keeps its former name.
    const auto asset_node = plexo::iptr<scenix::i_asset_node_t>::query(node, scenix::iid_asset_node);
    const auto asset = asset_node ? asset_node->get_asset() : nullptr;
    const auto item = asset ? asset->find_item(former) : nullptr;
    if (!item)
        return;
    const auto item_params = item->get_params();
    const auto found = item_params->get().find(params::_data_);
    // An item without `_data_` throws, which aborts the whole save and discards what it made.
    if (found == item_params->get().end())
        throw plexo::key_not_found("key not found in any_map: " + params::_data_.string());
    const auto jpeg = scenix::jpeg_decompress(boost::any_cast<const scenix::blob_t&>(found->second));

    const auto image = decoded_image(jpeg);
    // The extracted image is always written as JPEG with a ".jpg" extension, whatever its key.
    const fs::path target = make_unique_path(folder / utf8_path(stem + "-" + key.string() + ".jpg").native());
    made.insert(target); // before the write, so that a write that fails half-way is removed
    gilext::write_image(target.string(), image, jpeg_quality);
    point_at(texture, former, target);
}

void save_t::discard_made() const
{
    for (const auto& file : made) {
        boost::system::error_code ignored;
        fs::remove(file, ignored);
    }
}

} // namespace

// `preview_quality` is passed on to the preview renderer as its quality setting, and
// `jpeg_quality` serves both the thumbnails and the extracted textures.
void save_material(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_device_t>& device, const fs::path& folder,
                   const plexo::iptr<plexo::i_unknown_t>& node, const plexo::any_map& material,
                   const scenix::math::vec2i& thumbnail_size, int preview_quality, int jpeg_quality,
                   std::function<bool(float)> progress, std::set<fs::path>& written)
{
    std::string name;
    // `name` starts empty, so the stem comes from the material's `_name_` or falls back to
    // "Material".
    const std::string stem = material_file_name(material, folder.native(), name);
    const fs::path file = folder / utf8_path(stem + material_extension).native();
    save_t save{graph, node, folder, stem, jpeg_quality, {}, {}};
    try {
        // The textures are rewritten in a copy, so the caller's material keeps its original paths.
        plexo::any_map copy = material;
        save.collect_textures(copy, plexo::ustring());

        std::set<fs::path> base_folders;
        for (const auto& base : graph->get_base_folders())
            base_folders.insert(base.native());
        // The target folder is a base folder for the preview, so the bare texture names written by
        // point_at resolve there.
        base_folders.insert(folder);
        boost::shared_ptr<gilext::any_image_t> preview;
        render_material_preview(device, base_folders, copy, thumbnail_size, preview_quality, progress, preview);
        if (preview)
            set_preview_thumbnails(*preview, jpeg_quality, copy);

        write_material_file(file, copy);
    } catch (...) {
        // Removes the textures made so far before the exception continues to the caller.
        save.discard_made();
        throw;
    }
    // `written` changes only after the whole save has succeeded.
    written.insert(save.made.begin(), save.made.end());
    written.insert(file);
}

} // namespace app
