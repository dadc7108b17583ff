// The scene cache's images: pictures from embedded JPEG data, an asset's embedded items
// or files, each kept with its mip chain under its `_file_path_`, and the normal maps made
// from height pictures for bump mapping, kept apart under the same paths.

#include "scene/scene_cache.h"

#include "images/copy_to_tiled.h"
#include "images/image.h"
#include "images/load_image.h"
#include "images/mip_levels.h"

#include "imaging/normal_map.h"
#include "scenix/params.h"

#include <boost/make_shared.hpp>

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace VORTA_NS {

namespace sp = scenix::params;

namespace {

// Carries the `_file_path_` value so the failure names the picture; cached_image throws it when
// create_image leaves no picture, so nothing is stored for that path and a later call tries again.
[[noreturn]] void cannot_create_image(const plexo::ustring& path)
{
    throw std::runtime_error("cannot create image: " + path.string());
}

// The first `keep` channels of every pixel of `c` interleaved channels.
std::vector<std::uint8_t> first_channels(const std::vector<std::uint8_t>& pixels, std::size_t c, std::size_t keep)
{
    // The output holds pixels/c*keep bytes: with c = 4, keep = 3 and 8 bytes (two pixels), it
    // holds 6. The caller has already checked that the byte count is w*h*c, so the division leaves
    // no remainder.
    std::vector<std::uint8_t> out(pixels.size() / c * keep);
    // i steps over whole source pixels and o over kept channels; in the example the copies go 0→0
    // and 4→3, dropping bytes 3 and 7.
    for (std::size_t i = 0, o = 0; i < pixels.size(); i += c, o += keep)
        std::copy_n(pixels.begin() + std::ptrdiff_t(i), keep, out.begin() + std::ptrdiff_t(o));
    return out;
}

} // namespace

boost::shared_ptr<gilext::any_tiled_image_t> tiled_image_of_decoded(const scenix::jpeg_image_t& decoded)
{
    const std::ptrdiff_t w = decoded.size[0], h = decoded.size[1];
    const int c = decoded.channels;
    // Every size and the channel count are checked before the pointer casts below, because the
    // views read exactly w*h*keep bytes.
    if (w <= 0 || h <= 0 || c <= 0 || decoded.pixels.size() != std::size_t(w) * std::size_t(h) * std::size_t(c))
        throw std::runtime_error("JPEG: decoded pixels do not match the image size");

    // Example: c = 4 gives keep 3 (the fourth channel dropped), c = 2 gives keep 1 (the second
    // dropped), and c = 3 or c = 1 needs no repacking.
    const std::size_t keep = c >= 3 ? 3 : 1;
    std::vector<std::uint8_t> packed;
    const std::uint8_t* pixels = decoded.pixels.data();
    // pixels points either at the decoded bytes or at `packed`; both live until the function
    // returns, which covers the copies below.
    if (std::size_t(c) != keep) {
        packed = first_channels(decoded.pixels, std::size_t(c), keep);
        pixels = packed.data();
    }
    using gilext::gray8_pixel_t;
    using gilext::rgb8_pixel_t;
    if (keep == 3) {
        auto image = boost::make_shared<gilext::any_tiled_image_t>(gilext::tiled_image_of<rgb8_pixel_t>(w, h, 64));
        // The row stride is w*3 bytes because the source is tightly packed rgb8 with no row
        // padding.
        const auto src = boost::gil::interleaved_view(w, h, reinterpret_cast<const rgb8_pixel_t*>(pixels), w * 3);
        copy_to_tiled_rgb8(src, boost::gil::view(*image));
        return image;
    }
    auto image = boost::make_shared<gilext::any_tiled_image_t>(gilext::tiled_image_of<gray8_pixel_t>(w, h, 64));
    const auto src = boost::gil::interleaved_view(w, h, reinterpret_cast<const gray8_pixel_t*>(pixels), w);
    copy_to_tiled_gray8(src, boost::gil::view(*image));
    return image;
}

void scene_cache_t::create_image(boost::shared_ptr<gilext::any_tiled_image_t>& out, const owner_node_t& owner,
                                 const any_map& image)
{
    const auto path = get_param<plexo::ustring>(image, sp::_file_path_);
    // Cleared first so that each way out without a picture reports failure as a null out.
    out.reset();

    // Embedded data wins over the file. Its decoding errors are errors of the caller's map.
    byte_blob data;
    // `_data_` takes precedence even when `_file_name_` or `_file_path_` also name a picture.
    if (try_get_param(image, sp::_data_, data)) {
        out = tiled_image_of_decoded(scenix::jpeg_decompress(data));
        return;
    }
    // Only an entry that names an item is one of the asset's own (embedded) pictures; a file
    // that a model names, beside it on disk, is read from there.
    plexo::ustring item_name;
    // Only an owner that answers the asset-node query can supply items; for any other owner the
    // file path is used.
    const auto asset_node = plexo::iptr<scenix::i_asset_node_t>::query(owner, scenix::iid_asset_node);
    if (asset_node && try_get_param(image, sp::_file_name_, item_name)) {
        if (const auto asset = asset_node->get_asset()) {
            if (const auto item = asset->find_item(item_name)) {
                out = tiled_image_of_decoded(
                    scenix::jpeg_decompress(get_param<byte_blob>(item->get_params(), sp::_data_)));
                return;
            }
        }
    }
    // Also reached when the owner is an asset node whose asset has no item of that name.
    load_image_file(out, owner, path);
}

void scene_cache_t::load_image_file(boost::shared_ptr<gilext::any_tiled_image_t>& out, const owner_node_t& owner,
                                    const plexo::ustring& path)
{
    try {
        const std::filesystem::path file(path.string());
        // Paths are resolved against the owner through the scene graph; without a graph the path
        // is used as given.
        const std::filesystem::path resolved = m_graph ? m_graph->resolve_path(file, owner) : file;
        std::error_code error;
        // A missing file only prints a notice; loading is still tried, and its failure is caught
        // below.
        if (!std::filesystem::exists(resolved, error))
            std::cout << "Cannot find image: " << resolved.string() << '\n';
        float gamma = 1.0f; // the textures decode by pixel layout, not by this
        load_image(resolved.string(), out, &gamma);
    } catch (...) {
        // Any loading error, including one from resolve_path, becomes a null out, which
        // cached_image turns into cannot_create_image.
        out.reset();
    }
}

template <class Finish>
void scene_cache_t::cached_image(image_table& table, plexo::iptr<i_image_t>& out, const owner_node_t& owner,
                                 const any_map& image, Finish&& finish)
{
    // The table key is the path alone: two maps with the same `_file_path_` but different `_data_`
    // share whichever picture was made first.
    const auto path = get_param<plexo::ustring>(image, sp::_file_path_);
    // The lock is held through decoding and mip building, so concurrent requests wait; a second
    // request for the same path then finds the entry instead of building it again.
    const std::lock_guard lock(m_image_mutex);
    if (const auto it = table.find(path); it != table.end()) {
        out = it->second;
        return;
    }
    boost::shared_ptr<gilext::any_tiled_image_t> picture;
    create_image(picture, owner, image);
    if (!picture)
        cannot_create_image(path);
    gilext::tiled_levels_t levels;
    // finish runs on the loaded picture before the mip chain is built, so the bump table holds
    // mips of the normal map, not of the heights.
    build_mip_levels(finish(picture), 1, 1, levels);
    auto created = image_t::create(levels);
    // Stored only after every step succeeded; an exception anywhere above leaves the table
    // unchanged.
    table.emplace(path, created);
    out = std::move(created);
}

void scene_cache_t::get_image(plexo::iptr<i_image_t>& out, const owner_node_t& owner, const any_map& image)
{
    // The identity finish keeps the picture as loaded.
    cached_image(m_images, out, owner, image, [](const auto& picture) { return picture; });
}

void scene_cache_t::get_bump_image(plexo::iptr<i_image_t>& out, const owner_node_t& owner, const any_map& image)
{
    cached_image(m_bump_images, out, owner, image, [](const boost::shared_ptr<gilext::any_tiled_image_t>& heights) {
        // The normal map has the heights' width and height and is rgb8 whatever the heights' pixel
        // layout.
        auto normals = boost::make_shared<gilext::any_tiled_image_t>(
            gilext::tiled_image_of<gilext::rgb8_pixel_t>(heights->width(), heights->height(), 64));
        gilext::parallel_make_normal_map(boost::gil::const_view(*heights), boost::gil::view(*normals));
        return normals;
    });
}

std::uint64_t scene_cache_t::image_memory()
{
    const std::lock_guard lock(m_image_mutex);
    std::uint64_t bytes = 0;
    // Both tables are summed under the lock that guards their insertions.
    for (const auto* table : {&m_images, &m_bump_images})
        for (const auto& [path, image] : *table)
            bytes += std::uint64_t(image->get_memory_size());
    return bytes;
}

std::size_t scene_cache_t::image_count()
{
    const std::lock_guard lock(m_image_mutex);
    return m_images.size() + m_bump_images.size();
}

} // namespace VORTA_NS
