#pragma once

// The preset materials of Tools > Create Materials: polished metals, metallic paints,
// glasses, waters, gemstones and light emitters, each written as a material file with a
// rendered preview into its category folder below a destination.

#include "app/core/jobs/job_progress.h"
#include "app/library/save_materials_job.h"

#include "plexo/any_map.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace app {

struct material_preset {
    // The medium factory's index of refraction: the interior's for glasses, waters and
    // gems, 1 for every other kind.
    float medium_value;
    // Laid over both faces of the default principled material.
    plexo::any_map face_params;
    // "<category folder>/<name>", no extension.
    boost::filesystem::path relative_file;
};

// The 57 presets in their fixed order: 15 metals, 8 paints, 6 glasses, 2 waters, 7 gems,
// 19 emitters.
std::vector<material_preset> make_material_presets();

// The `_specular_` value of a surface with index of refraction n: ((n − 1) / (n + 1))² / 0.08.
float specular_of_ior(float n);

// The material map of a preset file: the default principled material named after the
// file's stem, both faces with `face_params` laid over them, and a principled medium of
// `medium_value`. Throws boost::bad_any_cast when a face of the default is not a map.
plexo::any_map preset_material(const boost::filesystem::path& file, const plexo::any_map& face_params, float medium_value);

// What writing presets needs of the application: the render device and base folders of
// the preview, and the thumbnail size, preview passes and JPEG quality.
struct preset_render_t {
    plexo::iptr<vorta::i_device_t> device;
    std::set<boost::filesystem::path> base_folders;
    scenix::math::vec2i thumbnail_size{512, 512};
    int preview_passes = 12;
    int jpeg_quality = 90;
};

// Writes the preset material of `file` (see preset_material) with its preview into
// `output`, its folder made first; `output` is `file` or a temporary name for it.
// `progress` follows the preview; a cancelled preview writes the file without thumbnails.
void write_preset_as(const preset_render_t& render, const boost::filesystem::path& file, const boost::filesystem::path& output,
                     std::function<bool(float)> progress, const plexo::any_map& face_params, float medium_value);
// The same into `file` itself, which is then inserted into `written`.
void write_preset(const preset_render_t& render, const boost::filesystem::path& file, std::function<bool(float)> progress,
                  std::set<boost::filesystem::path>& written, const plexo::any_map& face_params, float medium_value);

// Writes every preset below `destination`, each named in `dialog` (range 100) as it
// starts. The files are written under temporary names and renamed into place only when
// the run ends uncancelled, so a cancel ("Cancelled") removes what this run wrote and
// nothing else, and files of earlier runs are replaced only by complete ones ("Done").
// A preset that cannot be written is left out and reported in the result.
std::vector<item_failure_t> create_materials_job(const preset_render_t& render, const std::vector<material_preset>& presets,
                                                 const boost::filesystem::path& destination, job_progress_t& dialog);

} // namespace app
