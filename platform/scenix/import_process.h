#pragma once

// Runs the importer program on one model file and reads its stream.

#include "model_io/model.h"
#include "scenix/export.h"
#include "scenix/import.h"

#include <filesystem>
#include <stdexcept>

namespace scenix {

// Why an import ended without a model; the text completes "<file> could not be imported: ".
class SCENIX_API import_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program beside this library that does the reading.
SCENIX_API std::filesystem::path importer_program();

// Starts `program` (the importer, or a stand-in that speaks its stream) on `file` under `limits`, reports its reading progress as the first
// 80 % of `progress` (also every tenth of a second while it is quiet, so that a cancel acts
// at once) and returns the model it sent. A cancel, an error the importer reports, its
// crash, a limit it reaches or a malformed stream throw import_error; the child never
// outlives the call.
SCENIX_API model_io::model_t run_importer(const std::filesystem::path& program, const std::filesystem::path& file,
                                          const import_progress_t& progress, const import_limits_t& limits);

} // namespace scenix
