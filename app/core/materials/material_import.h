#pragma once

// Materials made from files on disk: one principled material per texture set, and one
// material per IES profile or per image. Each material file gets a rendered preview
// thumbnail and its texture files beside it, at the place its source has under the
// source folder.

#include "app/core/jobs/job_progress.h"
#include "app/core/materials/texture_sets.h"

#include "render_api/i_device.h"
#include "scenix/vec.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace app {

struct material_import_settings_t {
    plexo::iptr<vorta::i_device_t> device;        // renders the previews
    std::set<boost::filesystem::path> base_folders; // where the preview finds its own files
    scenix::math::vec2i thumbnail_size{512, 512};
    int preview_passes = 12;
    int thumbnail_quality = 90; // JPEG quality of the thumbnails
};

class app_manager_t;

// The application's preview settings: its render device, its base folders with
// "res"/images added, its thumbnail size, passes and JPEG quality.
material_import_settings_t material_import_settings_of(const app_manager_t& app);

// The JPEG quality and extension of every texture file the importers derive.
inline constexpr int derived_texture_quality = 90;

// Where the output for `file` (found by walking `source`) goes: `destination` joined with
// its path lexically below `source`. Links are not resolved, so a linked folder cannot
// lead outside the destination; a file that is not below `source` throws
// std::invalid_argument.
boost::filesystem::path place_below(const boost::filesystem::path& source, const boost::filesystem::path& destination,
                                    const boost::filesystem::path& file);

// An emissive material from an IES profile: the profile is copied beside the material
// file as "<stem>-emission-power<ext>" and drives both faces' emission power (scale
// 2000). A profile the reader rejects writes nothing. Every file made is added to
// `written`; errors of writing pass through.
void import_material_from_ies(const material_import_settings_t& settings, const boost::filesystem::path& source,
                              const boost::filesystem::path& destination, const boost::filesystem::path& file,
                              std::function<bool(float)> progress, std::set<boost::filesystem::path>& written);

// A material from an image: the image copied as "<stem>-basecolor<ext>", a normal map from
// its brightness ("<stem>-normal.jpg") and, for an image with a fourth channel, that
// channel as "<stem>-mask.jpg" driving opacity and mask. As above otherwise.
void import_material_from_image(const material_import_settings_t& settings, const boost::filesystem::path& source,
                                const boost::filesystem::path& destination, const boost::filesystem::path& file,
                                std::function<bool(float)> progress, std::set<boost::filesystem::path>& written);

using file_importer_t = std::function<void(const material_import_settings_t&, const boost::filesystem::path& source,
                                           const boost::filesystem::path& destination, const boost::filesystem::path& file,
                                           std::function<bool(float)> progress, std::set<boost::filesystem::path>& written)>;

// One failed item of an import job: its source and what went wrong.
struct import_failure_t {
    boost::filesystem::path item;
    std::string reason;
};

// Runs `importer` over `files` (in order) behind `dialog` (range 100): each file is
// reported with its name at trunc(k × 100 / N) before it starts, and its preview moves
// the bar on. An item that throws is recorded and the job goes on. A cancel stops before
// the next file; then every file the job made is removed and the job ends with
// "Cancelled", else with "Done". Returns the failures, for one message after the dialog.
std::vector<import_failure_t> import_material_files_job(const material_import_settings_t& settings, const file_importer_t& importer,
                                                        const std::set<boost::filesystem::path>& files,
                                                        const boost::filesystem::path& source,
                                                        const boost::filesystem::path& destination, job_progress_t& dialog);

// After an import's dialog has closed: one "Error" box naming every item that failed and
// why; nothing when none did.
void report_import_failures(const std::vector<import_failure_t>& failures);

// Writes the material of one texture set (keyed under `source`) as `material_file`. Every
// file is written under a temporary name beside its final one; `staged` receives
// (temporary, final) pairs for the caller to rename or remove. The preview sees the
// temporary files.
void import_texture_set(const material_import_settings_t& settings, const boost::filesystem::path& material_file,
                        const texture_set_t& set, std::function<bool(float)> progress,
                        std::vector<std::pair<boost::filesystem::path, boost::filesystem::path>>& staged);

// The texture-set import behind `dialog` (range 100): set k of N is reported at
// trunc(k × 100 / N) with the key's file name, its preview at trunc((k + f) × 100 / N).
// Output goes to `destination` at each key's place below `source` plus ".lxm". Nothing
// replaces a file of the library until the run ends uncancelled: then the staged files
// are renamed into place ("Done"); a cancel removes only the staged files
// ("Cancelled"). A set that throws is recorded, its staged files removed, and the run
// goes on.
std::vector<import_failure_t> import_texture_sets_job(const material_import_settings_t& settings, const texture_sets_t& sets,
                                                      const boost::filesystem::path& source,
                                                      const boost::filesystem::path& destination, job_progress_t& dialog);

} // namespace app
