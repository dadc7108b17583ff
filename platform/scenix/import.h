#pragma once

// Model import. The file is read by the importer program (lumivex_importer, beside this
// library) in a child process under limits, which sends the model back as a bounded stream;
// a crash, hang or runaway memory while reading a damaged file ends only the child and
// becomes an import error. The result is a model asset: a hierarchy of transform,
// geometry-instance, camera and light nodes under relative paths (the file's node tree),
// with principled material parameters on the instances and embedded textures as JPEG
// items. Index and position data are checked: faces with an index out of range or a
// corner that is not finite are dropped, and so are vertices that no face keeps.

#include "scenix/export.h"
#include "scenix/node.h"
#include "scenix/scenix.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace scenix {

// The ceilings of one import's child process; 0 means no limit. Under them each import
// gets a budget that grows with the bytes of the model file and the side files it reads
// (model_io::import_budget): a damaged small file ends within seconds and small, a large
// model gets what it takes. The time it spends blocked is bound too
// (model_io::blocked_seconds_for), so that an importer stuck without using the processor
// ends as well.
struct import_limits_t {
    std::uint64_t address_space_bytes = 0;
    std::uint32_t cpu_seconds = 0;
    std::uint64_t output_bytes = 0; // bytes of stream the program accepts
};

// The ceilings of later imports (process-wide). Until set: half the machine's memory (at
// least 2 GiB) of address space, 600 s of processor time and 4 GiB of stream.
SCENIX_API import_limits_t default_import_limits();
SCENIX_API void set_import_limits(const import_limits_t& limits);
SCENIX_API import_limits_t import_limits();

// Progress: fraction in [0, 1] and a text; returning false cancels the import.
using import_progress_t = std::function<bool(float, const std::string&)>;

// Throws std::runtime_error ("Import failed: <file> could not be imported: <reason>") for a
// file that cannot be read, is empty of geometry or was cancelled, whose hierarchy nests so
// deep that its paths would take gigabytes ("its hierarchy is <n> levels deep: ..."; the
// bound grows with the file's size and is far beyond real models), and when the importer
// crashes ("the importer stopped (signal 11)"), reaches a limit or sends a malformed stream. `overrides` are applied while reading:
//  { _type_: _unit_scale_, _factor_: float }             scales the whole model;
//  { _type_: _rotation_, _rotation_: vec3f degrees }      turns the whole model;
//  { _type_: _material_param_, _material_name_, _param_, [_file_path_], [_scale_] }
//                                                         sets a parameter (a texture with
//                                                         `_file_path_`, else `_scale_`);
//  { _type_: _remove_material_param_, _material_name_, _param_ } removes one;
//  { _type_: _material_auto_param_, _param_, _suffix_ }   gives every material whose base
//                                                         colour texture "x.ext" has a
//                                                         file "x<suffix>.ext" beside it
//                                                         that file as `_param_`;
//  { _type_: _reset_material_tex_scale_, _material_name_, _param_ } drops the texture's `_scale_`.
// An empty material name matches every material. `count` is the number of meshes that
// had to be made up during the import (always 0: we import the file's own meshes).
SCENIX_API plexo::iptr<i_asset_t> load_model(const std::filesystem::path& file, const import_progress_t& progress, std::uint64_t& count,
                                             const std::vector<any_map>& overrides);

// load_model for the program: a failure gives an empty pointer and the line
// "Import failed: ..." on standard output (the program's log), and in `reason` when given.
// `graph` is the scene the model is meant for.
SCENIX_API plexo::iptr<i_asset_t> import_asset(const plexo::iptr<i_scenix_t>& graph, const std::filesystem::path& file,
                                               const import_progress_t& progress, std::uint64_t& count, const std::vector<any_map>& overrides,
                                               std::string* reason = nullptr);

} // namespace scenix
