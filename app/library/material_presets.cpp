/*
 * Builds the preset materials and writes them with rendered previews. The helpers metal, paint,
 * dielectric, gem and emitter each return a preset holding a medium value, parameters for the
 * faces and a relative file under its category folder. preset_material turns a preset into a full
 * principled material, and write_preset_as makes its texture paths relative, renders the preview
 * and writes the file. create_materials_job drives the batch: it writes each preset under a
 * temporary name, reports progress through the dialog, and either renames all temporaries into
 * place or, on cancel, removes them together with any category folders the run created.
 */
#include "app/library/material_presets.h"

#include "app/core/materials/material_file_writer.h"
#include "app/core/materials/material_preview.h"
#include "app/core/render/preview_thumbnails.h"
#include "app/core/text/utf8_text.h"
#include "app/library/material_file.h"

#include "scenix/params.h"
#include "scenix/values.h"
#include "scenix/vec.h"

#include <wx/intl.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <exception>
#include <utility>

namespace app {

namespace fs = boost::filesystem;
namespace params = scenix::params;
using scenix::math::vec3f;

namespace {

// Colour channels in the 0..255 range, as listed in the preset table.
struct rgb8_t {
    int r, g, b;
};

// Maps each channel linearly to 0..1, so 255 gives 1.0 and 0 gives 0.0.
vec3f colour_of(const rgb8_t& c) { return vec3f(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f); }

// Fully metallic with a fixed roughness of 0.05 and a medium value of 1. The index n only drives
// `_specular_`.
material_preset metal(const char* name, rgb8_t colour, float n)
{
    return {1.0f,
            {{params::_basecolor_, colour_of(colour)},
             {params::_metallic_, 1.0f},
             {params::_specular_, specular_of_ior(n)},
             {params::_roughness_, 0.05f}},
            fs::path("Polished Metal") / name};
}

// Every paint uses the same specular index of 1.082 and a clear coat of strength 1 with roughness
// 0.03. Only the colour and base roughness differ.
material_preset paint(const char* name, rgb8_t colour, float roughness)
{
    return {1.0f,
            {{params::_basecolor_, colour_of(colour)},
             {params::_metallic_, 1.0f},
             {params::_specular_, specular_of_ior(1.082f)},
             {params::_roughness_, roughness},
             {params::_clearcoat_, 1.0f},
             {params::_clearcoat_roughness_, 0.03f}},
            fs::path("Metallic Paint") / name};
}

// `n_surface` sets the reflection at the surface and `n_medium` the medium behind it. ThinGlass
// and ShallowWater pass 1.0 as the medium value while keeping their surface index. Opacity is 0
// for every dielectric, and `tint` goes into `_specular_tint_`.
material_preset dielectric(const char* folder, const char* name, rgb8_t colour, float n_surface, float n_medium, float roughness,
                           float tint)
{
    return {n_medium,
            {{params::_basecolor_, colour_of(colour)},
             {params::_metallic_, 0.0f},
             {params::_specular_, specular_of_ior(n_surface)},
             {params::_roughness_, roughness},
             {params::_opacity_, 0.0f},
             {params::_specular_tint_, tint}},
            fs::path(folder) / name};
}

// Gems are smooth dielectrics with full specular tint, and the same index serves for both surface
// and medium.
material_preset gem(const char* name, rgb8_t colour, float n) { return dielectric("Gemstone", name, colour, n, n, 0.0f, 1.0f); }

// Emitters set only the emission colour and a fixed power of 10; every other face parameter keeps
// the default material's value.
material_preset emitter(const char* name, rgb8_t colour)
{
    return {1.0f, {{params::_emission_color_, colour_of(colour)}, {params::_emission_power_, 10.0f}}, fs::path("Emission") / name};
}

// Errors are ignored. Given a directory, fs::remove deletes it only when it is empty, which the
// cancel path relies on.
void remove_quietly(const fs::path& file)
{
    boost::system::error_code ignored;
    fs::remove(file, ignored);
}

} // namespace

float specular_of_ior(float n)
{
    // Example: n = 1.5 gives r = 0.2, r² = 0.04 and a specular of 0.5. Gold's 1.35 gives r ≈ 0.149
    // and a specular of about 0.277.
    const float r = (n - 1.0f) / (n + 1.0f);
    return r * r / 0.08f;
}

std::vector<material_preset> make_material_presets()
{
    return {
        metal("Gold", {243, 201, 104}, 1.35f),
        metal("Silver", {252, 250, 249}, 1.082f),
        metal("Copper", {238, 158, 137}, 1.219f),
        metal("Aluminium", {230, 233, 235}, 1.002f),
        metal("Chromium", {141, 141, 141}, 1.03f),
        metal("Lead", {167, 168, 176}, 1.016f),
        metal("Platinum", {243, 238, 216}, 1.024f),
        metal("Titanium", {246, 239, 208}, 1.086f),
        metal("Tungsten", {236, 213, 193}, 1.007f),
        metal("Iron", {226, 223, 210}, 1.006f),
        metal("Vanadium", {241, 228, 199}, 1.034f),
        metal("Zinc", {223, 221, 218}, 1.011f),
        metal("Nickel", {226, 219, 192}, 1.016f),
        metal("Mercury", {199, 198, 198}, 1.013f),
        metal("Cobalt", {174, 167, 157}, 1.031f),

        paint("MetallicPaint1", {1, 2, 9}, 0.6f),
        paint("MetallicPaint2", {64, 46, 20}, 0.7f),
        paint("MetallicPaint3", {240, 0, 0}, 0.6f),
        paint("MetallicPaint4", {155, 155, 155}, 0.6f),
        paint("MetallicPaint5", {37, 59, 109}, 0.6f),
        paint("MetallicPaint6", {1, 1, 1}, 0.6f),
        paint("MetallicPaint7", {7, 18, 7}, 0.6f),
        paint("MetallicPaint8", {220, 220, 0}, 0.8f),

        dielectric("Glass", "Glass", {255, 255, 255}, 1.5f, 1.5f, 0.0f, 0.0f),
        dielectric("Glass", "LightGlass", {255, 255, 255}, 1.45f, 1.45f, 0.0f, 0.0f),
        dielectric("Glass", "HeavyGlass", {255, 255, 255}, 1.65f, 1.65f, 0.0f, 0.0f),
        dielectric("Glass", "ThinGlass", {255, 255, 255}, 1.5f, 1.0f, 0.0f, 0.0f),
        dielectric("Glass", "RoughGlass", {255, 255, 255}, 1.5f, 1.5f, 0.2f, 0.0f),
        dielectric("Glass", "ColoredGlass", {150, 174, 255}, 1.5f, 1.5f, 0.0f, 0.5f),
        dielectric("Water", "Water", {255, 255, 255}, 1.33f, 1.33f, 0.0f, 0.0f),
        dielectric("Water", "ShallowWater", {255, 255, 255}, 1.33f, 1.0f, 0.0f, 0.0f),

        gem("Diamond", {255, 255, 255}, 2.418f),
        gem("Emerald", {80, 200, 120}, 1.576f),
        gem("Amethist", {153, 102, 204}, 1.553f),
        gem("Quartz", {81, 72, 79}, 1.55f),
        gem("Topaz", {255, 200, 124}, 1.627f),
        gem("Sapphire", {15, 82, 186}, 1.76f),
        gem("Ruby", {224, 17, 95}, 1.92f),

        emitter("Candle (1900K)", {255, 147, 41}),
        emitter("40W Tungsten (2600K)", {255, 197, 143}),
        emitter("100W Tungsten (2850K)", {255, 214, 170}),
        emitter("Halogen (3200K)", {255, 241, 224}),
        emitter("Carbon Arc (5200K)", {255, 250, 244}),
        emitter("High Noon Sun (5400K)", {255, 255, 251}),
        emitter("Direct Sunlight (6000K)", {255, 255, 255}),
        emitter("Overcast Sky (7000K)", {201, 226, 255}),
        emitter("Clear Blue Sky (20000K)", {64, 156, 255}),
        emitter("Warm Fluorecent", {255, 244, 229}),
        emitter("Standard Fluorecent", {244, 255, 250}),
        emitter("Cool White Fluorecent", {212, 235, 255}),
        emitter("Full Spectrum Fluorecent", {255, 244, 242}),
        emitter("Glow Light Fluorecent", {255, 239, 247}),
        emitter("Black Light Fluorecent", {167, 0, 255}),
        emitter("Mercury Vapor", {216, 247, 255}),
        emitter("Sodium Vapor", {255, 209, 178}),
        emitter("Metal Halide", {242, 252, 255}),
        emitter("High Pressure Sodium", {255, 183, 76}),
    };
}

plexo::any_map preset_material(const fs::path& file, const plexo::any_map& face_params, float medium_value)
{
    // The name comes from the stem of `file`, so the name and the final file name agree even when
    // the map is written to a temporary `output`.
    plexo::any_map material = scenix::make_default_material(params::_principled_);
    material[params::_name_] = to_utf8(std::filesystem::path(file.stem().native()));
    // scenix::merge lays `face_params` over each face's default map. The any_cast throws if a face
    // is not a map.
    for (const auto& face : {params::_front_, params::_back_})
        material[face] = scenix::merge(boost::any_cast<const plexo::any_map&>(material[face]), face_params);
    material[params::_medium_] = scenix::make_principled_medium(1, medium_value);
    return material;
}

void write_preset_as(const preset_render_t& render, const fs::path& file, const fs::path& output, std::function<bool(float)> progress,
                     const plexo::any_map& face_params, float medium_value)
{
    // The folder of `output` is created, not that of `file`. The two share a folder in every
    // caller shown here.
    fs::create_directories(output.parent_path());
    plexo::any_map material = preset_material(file, face_params, medium_value);
    base_folder_set_t base_folders;
    for (const auto& folder : render.base_folders)
        base_folders.insert(folder.native());
    // Paths are made relative against `file`, the final location, rather than the temporary
    // `output`.
    make_material_paths_relative(file.native(), base_folders, material);

    boost::shared_ptr<gilext::any_image_t> preview;
    render_material_preview(render.device, render.base_folders, material, render.thumbnail_size, render.preview_passes,
                            std::move(progress), preview);
    // A null preview, which happens when the progress callback cancels the render, writes the
    // material without thumbnails.
    if (preview)
        set_preview_thumbnails(*preview, render.jpeg_quality, material);
    write_material_file(output, material);
}

void write_preset(const preset_render_t& render, const fs::path& file, std::function<bool(float)> progress, std::set<fs::path>& written,
                  const plexo::any_map& face_params, float medium_value)
{
    // `output` is the file itself, so nothing is renamed afterwards.
    write_preset_as(render, file, file, std::move(progress), face_params, medium_value);
    written.insert(file);
}

std::vector<item_failure_t> create_materials_job(const preset_render_t& render, const std::vector<material_preset>& presets,
                                                 const fs::path& destination, job_progress_t& dialog)
{
    std::vector<item_failure_t> failures;
    // Each written preset's temporary file and the file it becomes.
    std::vector<std::pair<fs::path, fs::path>> written;
    // Category folders this run made; a cancelled run takes them back when they are empty.
    std::vector<fs::path> new_folders;
    // The divisor is at least 1, so an empty preset list does not divide by zero.
    const double n = double(std::max<std::size_t>(presets.size(), 1));
    std::size_t counter = 0;
    for (const auto& preset : presets) {
        const std::string name = to_utf8(std::filesystem::path(preset.relative_file.filename().native()));
        // Example: with 57 presets, preset 10 reports 10 × 100 / 57 ≈ 17.5, which the cast
        // truncates to 17. A false return stops the loop before this preset is written.
        if (!dialog.update(std::int64_t(double(counter) * 100.0 / n), name))
            break;
        fs::path file = destination / preset.relative_file;
        file += material_extension;
        // Only the immediate parent folder is recorded, and only when it did not exist before this
        // run and is not already listed.
        if (!fs::exists(file.parent_path()) && std::find(new_folders.begin(), new_folders.end(), file.parent_path()) == new_folders.end())
            new_folders.push_back(file.parent_path());
        // unique_path replaces each % with a random hex digit, so an earlier run's file under the
        // final name is never overwritten while writing.
        const fs::path temp = file.parent_path() / fs::unique_path(file.filename().native() + ".%%%%-%%%%.tmp");
        // Progress inside a preset adds the render fraction f to the counter. Example: counter 10
        // with f = 0.5 gives 10.5 × 100 / 57 ≈ 18.
        const auto progress = [&dialog, counter, n, name](float f) {
            return dialog.update(std::int64_t((double(counter) + double(f)) * 100.0 / n), name);
        };
        try {
            write_preset_as(render, file, temp, progress, preset.face_params, preset.medium_value);
            // Only a successful write is recorded, so a failed preset is never renamed into place.
            written.emplace_back(temp, file);
        } catch (const std::exception& e) {
            failures.push_back({name, e.what()});
        }
        ++counter;
    }
    // Cancellation is read from the dialog rather than from the loop's break, so a cancel raised
    // through a preview's progress callback also lands here.
    if (dialog.is_cancelled()) {
        for (const auto& [temp, file] : written)
            remove_quietly(temp);
        // A category folder that still holds files from earlier runs survives this removal.
        for (const auto& folder : new_folders)
            remove_quietly(folder); // only an empty folder goes
        dialog.update(100, dialog.texts().cancelled);
        return failures;
    }
    for (const auto& [temp, file] : written) {
        boost::system::error_code error;
        fs::rename(temp, file, error);
        // A failed rename drops that preset's temporary file and reports it under the preset's
        // stem. The other presets are still renamed.
        if (error) {
            remove_quietly(temp);
            failures.push_back({to_utf8(std::filesystem::path(file.stem().native())), error.message()});
        }
    }
    dialog.update(100, dialog.texts().done);
    return failures;
}

} // namespace app
