/*
 * Imports materials from files into a library folder. The single-file importers (IES profiles,
 * images) reserve a free material path below the destination, copy or derive companion textures
 * beside it, render a preview from a copy whose texture names are full paths, and write the
 * material; each file they make is recorded so the job can delete it on failure or cancel.
 * Texture-set import writes every texture and material under hidden staging names, collected as
 * (temporary, final) pairs, and renames them only after the whole run ends uncancelled. Both jobs
 * drive the dialog through run_percent and record per-item failures instead of stopping.
 */
#include "app/core/materials/material_import.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/materials/image_material_maps.h"
#include "app/core/materials/material_file_writer.h"
#include "app/core/materials/material_preview.h"
#include "app/core/render/preview_thumbnails.h"
#include "app/core/text/display_text.h"
#include "app/core/text/unique_path.h"
#include "app/core/text/utf8_text.h"

#include "imaging/image_io.h"
#include "imaging/parallel_copy.h"
#include "scenix/jpeg.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <wx/intl.h>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <exception>
#include <map>
#include <stdexcept>

namespace app {

namespace fs = boost::filesystem;
namespace p = scenix::params;

using scenix::math::vec3f;
using staged_files_t = std::vector<std::pair<fs::path, fs::path>>;

namespace {

// The image in `file`, or nothing when the reader rejects it.
boost::shared_ptr<gilext::any_image_t> try_read_image(const fs::path& file)
{
    boost::shared_ptr<gilext::any_image_t> image;
    try {
        float gamma = 1.0f;
        // The reader fills `gamma` as an out-parameter; its value is not used here.
        gilext::read_image(file.string(), image, &gamma);
    } catch (const std::exception&) {
        // Any std::exception from the reader yields a null pointer, so a failed read never returns
        // a partial image; exceptions of other types still propagate.
        image.reset();
    }
    return image;
}

// The scene-graph library names no tangent parameter; tangent maps are kept under this key
// in the parameters' own spelling, so they survive in the file for a renderer that reads them.
const plexo::ustring tangent_key = "tangent";

// Only the last component is kept, because material files refer to their companions by bare name.
std::string file_name_utf8(const fs::path& file) { return file.filename().string(); }

// Replaces the name in every texture's `_file_path_`, at any depth, by what `rename` makes
// of it.
void rewrite_texture_names(plexo::any_map& map, const std::function<std::string(const std::string&)>& rename)
{
    // Nested maps are searched first; a `_file_path_` entry is rewritten only when its value is a
    // ustring, so values of other types are left as they are.
    for (auto& [key, value] : map) {
        if (auto* nested = boost::any_cast<plexo::any_map>(&value))
            rewrite_texture_names(*nested, rename);
        else if (key == p::_file_path_)
            if (const auto* name = boost::any_cast<plexo::ustring>(&value))
                value = plexo::ustring(rename(name->string()));
    }
}

void remove_all_of(const std::set<fs::path>& files)
{
    for (const auto& file : files) {
        // Errors are ignored so that each remaining file is still attempted; a file that is
        // already gone is not an error for this loop.
        boost::system::error_code ignored;
        fs::remove(file, ignored);
    }
}

// Renders the material's preview and stores it as `_thumbnail_` (and, with `with_alpha`,
// its coverage as `_thumbnail_alpha_`). A preview that is cancelled or yields nothing
// leaves the material without thumbnails.
void add_preview_thumbnails(const material_import_settings_t& settings, const std::set<fs::path>& base_folders,
                            const plexo::any_map& preview_material, std::function<bool(float)> progress, bool with_alpha,
                            plexo::any_map& material)
{
    boost::shared_ptr<gilext::any_image_t> image;
    render_material_preview(settings.device, base_folders, preview_material, settings.thumbnail_size, settings.preview_passes,
                            std::move(progress), image);
    // A null image means the preview was cancelled or produced nothing; the material is then
    // returned without thumbnail entries.
    if (!image)
        return;
    set_preview_thumbnails(*image, settings.thumbnail_quality, material, with_alpha);
}

plexo::any_map& face(plexo::any_map& material, const plexo::ustring& key)
{
    // at() throws std::out_of_range when the key is absent, and any_cast throws when the value is
    // not a map; either way the job records the item as failed.
    return boost::any_cast<plexo::any_map&>(material.at(key));
}

// What the single-file importers share: the material's path (a free name at the file's
// place below the destination), its stem and a default principled material named after it.
struct single_file_start_t {
    fs::path material_path;
    std::string stem;
    plexo::any_map material;
};

single_file_start_t start_single_file(const fs::path& source, const fs::path& destination, const fs::path& file)
{
    single_file_start_t start;
    // Example: source /in, destination /lib and file /in/wood/oak.png give /lib/wood/oak.png, so
    // the material is asked for at /lib/wood/oak.lxm.
    fs::path place = place_below(source, destination, file);
    fs::create_directories(place.parent_path());
    // The stem is taken from the path make_unique_path returns, so the material's name and its
    // companions' names follow whatever free name it picked.
    start.material_path = make_unique_path(place.replace_extension(material_extension));
    start.stem = start.material_path.stem().string();
    start.material = scenix::make_default_material(p::_principled_);
    start.material[p::_name_] = start.stem;
    return start;
}

fs::path companion(const single_file_start_t& start, const std::string& suffix)
{
    // Example: stem oak and suffix "-normal.jpg" ask for /lib/wood/oak-normal.jpg beside oak.lxm,
    // and make_unique_path returns a free path for it.
    return make_unique_path(start.material_path.parent_path() / (start.stem + suffix));
}

void copy_new_file(const fs::path& from, const fs::path& to, std::set<fs::path>& written)
{
    // copy_options::none makes copy_file throw when `to` already exists, so an existing file is
    // never overwritten.
    fs::copy_file(from, to, fs::copy_options::none);
    // Recorded only after the copy returns, so `written` lists only files this call created.
    written.insert(to);
}

void write_derived_image(const fs::path& file, const boost::shared_ptr<gilext::any_image_t>& image, std::set<fs::path>& written)
{
    // As with copy_new_file, the file is recorded only once the writer has returned.
    gilext::write_image(file.string(), image, derived_texture_quality);
    written.insert(file);
}

std::set<fs::path> preview_base_folders(const material_import_settings_t& settings, const fs::path& extra)
{
    auto folders = settings.base_folders;
    // The destination is added so the preview can resolve companions written there.
    folders.insert(extra);
    return folders;
}

void finish_single_file(const material_import_settings_t& settings, const fs::path& destination, single_file_start_t& start,
                        std::function<bool(float)> progress, std::set<fs::path>& written)
{
    // The file keeps bare companion names so that it can move with them; the preview is
    // given their full paths, which also holds for a material in a sub-folder of the
    // destination.
    plexo::any_map preview = start.material;
    // Example: "oak-normal.jpg" becomes "/lib/wood/oak-normal.jpg" in the preview copy only.
    rewrite_texture_names(preview, [&](const std::string& name) { return (start.material_path.parent_path() / name).string(); });
    // Thumbnails are stored in start.material, not in the preview copy, so the file keeps bare
    // names; with_alpha is false for single-file materials.
    add_preview_thumbnails(settings, preview_base_folders(settings, destination), preview, std::move(progress), false,
                           start.material);
    // The material is written after all its companions and recorded only once that write succeeds.
    write_material_file(start.material_path, start.material);
    written.insert(start.material_path);
}

} // namespace

material_import_settings_t material_import_settings_of(const app_manager_t& app)
{
    material_import_settings_t settings;
    settings.device = app.device;
    settings.base_folders = app.resource_paths();
    // The "res" folder's images sub-folder is added to the application's resource paths.
    settings.base_folders.insert(app.get_path(path_key::res) / "images");
    settings.thumbnail_size = scenix::math::vec2i(app.preview_width, app.preview_height);
    settings.preview_passes = app.preview_passes;
    settings.thumbnail_quality = app.thumbnail_quality;
    return settings;
}

void report_import_failures(const std::vector<import_failure_t>& failures)
{
    if (failures.empty())
        return;
    wxString text = _("These items could not be imported:");
    // Each failure becomes one "path: reason" line, so a single box lists them all.
    for (const auto& failure : failures)
        text += "\n" + display_path(failure.item) + ": " + display_text(failure.reason);
    message_box(text, _("Error"), wxOK | wxICON_ERROR);
}

fs::path place_below(const fs::path& source, const fs::path& destination, const fs::path& file)
{
    // Example: file /in/a/b.png below source /in gives a/b.png. A file equal to the source gives
    // ".", one outside it starts with "..", and one on another root gives an empty path; all three
    // throw.
    const fs::path relative = file.lexically_relative(source);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        throw std::invalid_argument("\"" + file.string() + "\" is not below \"" + source.string() + "\"");
    return destination / relative;
}

void import_material_from_ies(const material_import_settings_t& settings, const fs::path& source, const fs::path& destination,
                              const fs::path& file, std::function<bool(float)> progress, std::set<fs::path>& written)
{
    // Reading the profile through the image reader validates it before start_single_file creates
    // any folder or file, so a rejected profile leaves nothing behind.
    if (!try_read_image(file))
        return;
    auto start = start_single_file(source, destination, file);
    // The copy keeps the profile's own extension, e.g. oak-emission-power.ies.
    const fs::path profile = companion(start, "-emission-power" + file.extension().string());
    copy_new_file(file, profile, written);
    for (const auto& side : {p::_front_, p::_back_}) {
        auto& target = face(start.material, side);
        // Assignment overwrites any emission power the default face holds; both faces name the
        // same profile file.
        target[p::_emission_power_] = scenix::make_image_texture(file_name_utf8(profile), 2000.0f, {});
        // The default material names no emission: without these entries the profile's
        // power would light nothing.
        target.emplace(p::_emission_, plexo::any_map{{p::_type_, p::_hemi_}});
        // Unlike the assignment above, emplace keeps a value the default face already has for
        // these keys.
        target.emplace(p::_emission_color_, vec3f(1.0f, 1.0f, 1.0f));
        target.emplace(p::_mask_, 1.0f);
        target.emplace(p::_mask_threshold_, 0.1f);
    }
    finish_single_file(settings, destination, start, std::move(progress), written);
}

void import_material_from_image(const material_import_settings_t& settings, const fs::path& source, const fs::path& destination,
                                const fs::path& file, std::function<bool(float)> progress, std::set<fs::path>& written)
{
    // The decoded image is kept, as both the normal map and the mask are derived from it.
    const auto image = try_read_image(file);
    if (!image)
        return;
    auto start = start_single_file(source, destination, file);
    const vec3f white(1.0f, 1.0f, 1.0f);

    const fs::path basecolor = companion(start, "-basecolor" + file.extension().string());
    // The base colour is a byte copy of the source, so it keeps the source's format and extension.
    copy_new_file(file, basecolor, written);
    for (const auto& side : {p::_front_, p::_back_})
        face(start.material, side)[p::_basecolor_] = scenix::make_image_texture(file_name_utf8(basecolor), white, {});

    const fs::path normal = companion(start, "-normal.jpg");
    // The normal map is always written as JPEG at derived_texture_quality, whatever the source
    // format.
    write_derived_image(normal, make_height_normal_map(*image), written);
    for (const auto& side : {p::_front_, p::_back_})
        face(start.material, side)[p::_normal_] =
            scenix::make_normal_mapping(boost::any(scenix::make_image_texture(file_name_utf8(normal), white, {})));

    if (has_fourth_channel(*image)) {
        const fs::path mask = companion(start, "-mask.jpg");
        write_derived_image(mask, make_fourth_channel_mask(*image), written);
        // One mask texture drives both opacity and mask on both faces: four entries naming the
        // same file.
        for (const auto& key : {p::_opacity_, p::_mask_})
            for (const auto& side : {p::_front_, p::_back_})
                face(start.material, side)[key] = scenix::make_image_texture(file_name_utf8(mask), white, {});
    }
    finish_single_file(settings, destination, start, std::move(progress), written);
}

namespace {

std::string failure_text(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the way to recover the message; exceptions not derived from std::exception
        // get a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// trunc((done + fraction) × 100 / count) in single precision.
std::int64_t run_percent(std::size_t done, float fraction, std::size_t count)
{
    // Example: done 2, fraction 0.5, count 4 gives (2.5 × 100) / 4 = 62.5, truncated to 62. The
    // jobs call it only inside their loops, so count is at least 1.
    return std::int64_t((float(done) + fraction) * 100.0f / float(count));
}

} // namespace

std::vector<import_failure_t> import_material_files_job(const material_import_settings_t& settings, const file_importer_t& importer,
                                                        const std::set<fs::path>& files, const fs::path& source,
                                                        const fs::path& destination, job_progress_t& dialog)
{
    std::vector<import_failure_t> failures;
    std::set<fs::path> written;
    std::size_t done = 0;
    for (const auto& file : files) {
        const std::string text = file.filename().string();
        // update returning false means cancel: the loop stops before this file starts.
        if (!dialog.update(run_percent(done, 0.0f, files.size()), text))
            break;
        // `done` and `text` are captured by value, so the callback keeps reporting this file's
        // index after `done` moves on; the dialog is shared by reference.
        const auto progress = [&dialog, done, count = files.size(), text](float f) {
            return dialog.update(run_percent(done, f, count), text);
        };
        // A fresh set per file, so a failure removes only this item's files.
        std::set<fs::path> made;
        try {
            importer(settings, source, destination, file, progress, made);
            // Merged only on success; a throwing importer never reaches this line.
            written.insert(made.begin(), made.end());
        } catch (...) {
            // A half-made material is of no use: its files go, the others stay.
            remove_all_of(made);
            failures.push_back({file, failure_text(std::current_exception())});
        }
        ++done;
    }
    // Checked after the loop as well as through the break, because a cancel during the last file's
    // preview reaches no further update that could break the loop.
    if (dialog.is_cancelled()) {
        // Cancelling also removes the files of items that succeeded.
        remove_all_of(written);
        dialog.update(100, dialog.texts().cancelled);
    } else {
        dialog.update(100, dialog.texts().done);
    }
    return failures;
}

namespace {

// Names a temporary file beside `final` that keeps its extension (the image writers pick
// the format by it) and is hidden, so no library page lists it while it exists.
fs::path staging_name(const fs::path& final)
{
    // Example: /lib/oak-basecolor.jpg gives /lib/.oak-basecolor-XXXXXXXX.jpg, where
    // fs::unique_path replaces each % with a random hex digit.
    return final.parent_path() /
           fs::unique_path("." + final.stem().string() + "-%%%%%%%%" + final.extension().string());
}

// Builds one texture set's material. Texture files are named for their final places but
// written under staging names; the preview copy of the material names the staged files.
class texture_set_builder_t {
public:
    texture_set_builder_t(const fs::path& material_file, const texture_set_t& set, staged_files_t& staged)
        : m_material_file(material_file), m_set(set), m_staged(staged)
    {
    }

    plexo::any_map build()
    {
        plexo::any_map material;
        material[p::_type_] = p::_principled_;
        // Index of refraction and height are looked up under the "front" side only, whatever
        // two_sided says.
        bind_nested(material, p::_medium_, p::_principled_medium_, p::_ior_, "ior");
        bind_nested(material, p::_displacement_, p::_vertex_displacement_, p::_displacement_, "height");
        // The front face is built once; a one-sided set reuses the same map for the back without
        // reading its files again.
        const plexo::any_map front = bind_surface("front");
        material[p::_front_] = front;
        material[p::_two_sided_] = m_set.two_sided;
        material[p::_back_] = m_set.two_sided ? bind_surface("back") : front;
        return material;
    }

    // The full path of the staged file behind a texture name of the material.
    std::string staged_path(const std::string& name) const
    {
        const auto found = m_staged_by_name.find(name);
        // A name with no staged file passes through unchanged.
        return found == m_staged_by_name.end() ? name : found->second.string();
    }

private:
    // Sets target[param] to the default, then to an image texture when the set has an
    // image for the side and channel that the reader accepts.
    bool bind_texture(const std::string& side, const std::string& channel, const plexo::ustring& param,
                      const boost::any& default_value, bool gray, plexo::any_map& target)
    {
        // The default is set first, so `param` is present even when no image is found or the
        // reader rejects it.
        target[param] = default_value;
        // Keys join side and channel, e.g. "front-roughness".
        const auto found = m_set.files.find(side + "-" + channel);
        if (found == m_set.files.end())
            return false;
        const auto image = try_read_image(fs::path(to_utf8(found->second)));
        if (!image)
            return false;
        fs::path texture = m_material_file;
        texture.replace_extension();
        // Example: material /lib/wood/oak.lxm, side back, channel roughness gives
        // /lib/wood/oak-back-roughness.jpg for a two-sided set and /lib/wood/oak-roughness.jpg
        // otherwise.
        texture += (m_set.two_sided ? "-" + side : std::string()) + "-" + channel + ".jpg";
        const fs::path staged = staging_name(texture);
        // Gray channels are converted to 8-bit gray before writing; colour channels are written
        // with the image's own layout.
        if (gray) {
            const auto size = image->dimensions();
            auto gray_image =
                boost::make_shared<gilext::any_image_t>(gilext::make_any_image(gilext::gray8_index, size.x, size.y));
            gilext::v_parallel_copy_pixels(gilext::color_converted_view<gilext::gray8_pixel_t>(boost::gil::const_view(*image)),
                                           boost::gil::view(*gray_image));
            gilext::write_image(staged.string(), gray_image, derived_texture_quality);
        } else {
            gilext::write_image(staged.string(), image, derived_texture_quality);
        }
        // The pair lets the caller rename the file into place or remove it.
        m_staged.emplace_back(staged, texture);
        const std::string name = file_name_utf8(texture);
        // Keyed by the bare name the material stores, so staged_path can map it back for the
        // preview.
        m_staged_by_name[name] = staged;
        // Gray textures take the scalar 1.0 and colour ones a white vector as their second
        // argument.
        if (gray)
            target[param] = scenix::make_image_texture(name, 1.0f, {});
        else
            target[param] = scenix::make_image_texture(name, vec3f(1.0f, 1.0f, 1.0f), {});
        return true;
    }

    // A nested map of `type` around one gray texture, stored only when the texture exists.
    void bind_nested(plexo::any_map& material, const plexo::ustring& param, const plexo::ustring& type,
                     const plexo::ustring& inner, const std::string& channel)
    {
        plexo::any_map nested;
        nested[p::_type_] = type;
        // The 1.0 default is dropped along with `nested` when no texture is bound, so the material
        // gets no entry at all.
        if (bind_texture("front", channel, inner, 1.0f, true, nested))
            material[param] = nested;
    }

    void bind_normal_mapping(const std::string& side, const std::string& channel, const plexo::ustring& param,
                             plexo::any_map& face)
    {
        plexo::any_map nested;
        nested[p::_type_] = p::_normal_mapping_;
        // (0, 0, 1) is the default normal; like bind_nested, the map is stored only when a texture
        // was bound.
        if (bind_texture(side, channel, p::_normal_, vec3f(0.0f, 0.0f, 1.0f), false, nested))
            face[param] = nested;
    }

    plexo::any_map bind_surface(const std::string& side)
    {
        plexo::any_map face;
        const auto colour = [&](const char* channel, const plexo::ustring& param, const vec3f& value) {
            bind_texture(side, channel, param, value, false, face);
        };
        const auto gray = [&](const char* channel, const plexo::ustring& param, float value) {
            bind_texture(side, channel, param, value, true, face);
        };
        // Each line sets its default and replaces it with a texture when the set has a readable
        // file for that side and channel.
        colour("basecolor", p::_basecolor_, vec3f(0.7f, 0.7f, 0.7f));
        gray("subsurface", p::_subsurface_, 0.0f);
        gray("subsurface-radius", p::_subsurface_radius_, 0.0f);
        colour("subsurface-color", p::_subsurface_color_, vec3f(0.8f, 0.2f, 0.2f));
        gray("metallic", p::_metallic_, 0.0f);
        gray("specular", p::_specular_, 0.5f);
        gray("specular-tint", p::_specular_tint_, 0.0f);
        gray("roughness", p::_roughness_, 0.5f);
        gray("anisotropy", p::_anisotropy_, 0.0f);
        gray("anisotropy-rotation", p::_anisotropy_rotation_, 0.0f);
        gray("sheen", p::_sheen_, 0.0f);
        gray("sheen-tint", p::_sheen_tint_, 0.5f);
        gray("clearcoat", p::_clearcoat_, 0.0f);
        gray("clearcoat-roughness", p::_clearcoat_roughness_, 0.03f);
        bind_normal_mapping(side, "clearcoat-normal", p::_clearcoat_normal_, face);
        gray("opacity", p::_opacity_, 1.0f);
        gray("mask", p::_mask_, 1.0f);
        gray("mask-threshold", p::_mask_threshold_, 0.1f);
        gray("transmission-roughness", p::_transmission_roughness_, 0.0f);
        bind_normal_mapping(side, "normal", p::_normal_, face);
        // Stored under tangent_key, as the parameter names offer none for tangents.
        colour("tangent", tangent_key, vec3f(1.0f, 0.0f, 0.0f));
        return face;
    }

    // All three are references, so the builder must not outlive the material path, the set or the
    // staged list it was built from.
    const fs::path& m_material_file;
    const texture_set_t& m_set;
    staged_files_t& m_staged;
    std::map<std::string, fs::path> m_staged_by_name;
};

void remove_staged(const staged_files_t& staged)
{
    // Only the temporaries are removed; the final paths are never touched.
    for (const auto& [temporary, final] : staged) {
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
    }
}

} // namespace

void import_texture_set(const material_import_settings_t& settings, const fs::path& material_file, const texture_set_t& set,
                        std::function<bool(float)> progress, staged_files_t& staged)
{
    // The folder must exist before any staged file is written into it.
    fs::create_directories(material_file.parent_path());
    texture_set_builder_t builder(material_file, set, staged);
    plexo::any_map material = builder.build();
    // The preview copy names the staged files, while `material` keeps the final bare names.
    plexo::any_map preview = material;
    rewrite_texture_names(preview, [&](const std::string& name) { return builder.staged_path(name); });
    // Texture-set thumbnails are stored with their alpha coverage as well.
    add_preview_thumbnails(settings, settings.base_folders, preview, std::move(progress), true, material);
    const fs::path staged_material = staging_name(material_file);
    // The material itself is staged too, and its pair is appended last.
    write_material_file(staged_material, material);
    staged.emplace_back(staged_material, material_file);
}

std::vector<import_failure_t> import_texture_sets_job(const material_import_settings_t& settings, const texture_sets_t& sets,
                                                      const fs::path& source, const fs::path& destination, job_progress_t& dialog)
{
    std::vector<import_failure_t> failures;
    staged_files_t staged;
    std::size_t done = 0;
    for (const auto& [key, set] : sets) {
        const fs::path key_path(to_utf8(key));
        const std::string text = key_path.filename().string();
        if (!dialog.update(run_percent(done, 0.0f, sets.size()), text))
            break;
        const auto progress = [&dialog, done, count = sets.size(), text](float f) {
            return dialog.update(run_percent(done, f, count), text);
        };
        staged_files_t made;
        try {
            // A key outside `source` throws here and is recorded as a failure.
            fs::path material_file = place_below(source, destination, key_path);
            // The extension is appended rather than replaced: key wood/oak gives oak.lxm, and
            // oak.v2 gives oak.v2.lxm.
            material_file += material_extension;
            import_texture_set(settings, material_file, set, progress, made);
            // Merged only on success; on failure only this set's staged files are removed below.
            staged.insert(staged.end(), made.begin(), made.end());
        } catch (...) {
            remove_staged(made);
            failures.push_back({key_path, failure_text(std::current_exception())});
        }
        ++done;
    }
    if (dialog.is_cancelled()) {
        // A cancel removes every staged file, so the library is left as it was.
        remove_staged(staged);
        dialog.update(100, dialog.texts().cancelled);
        return failures;
    }
    for (const auto& [temporary, final] : staged) {
        boost::system::error_code error;
        // Each rename is tried on its own; one that fails is recorded against its final path, and
        // the rest still proceed.
        fs::rename(temporary, final, error);
        if (error) {
            failures.push_back({final, "cannot replace the file: " + error.message()});
            // The same error code is reused for the removal, and its result is not checked.
            fs::remove(temporary, error);
        }
    }
    dialog.update(100, dialog.texts().done);
    return failures;
}

} // namespace app
