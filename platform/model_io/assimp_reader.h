#pragma once

// Reads a model file with assimp into a model_t. Runs inside the importer program, where a
// crash, a hang or runaway memory in the reading library ends only that process.

#include "model_io/model.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace model_io {

// Fraction of the reading in [0, 1]; returning false stops it.
using read_progress_t = std::function<bool(float)>;

// Told the total bytes of the distinct files the reader has opened, at each new one.
using files_opened_t = std::function<void(std::uint64_t total_bytes)>;

// Throws std::runtime_error with the reason when the file cannot be read ("cancelled" when
// the progress function asked to stop). Only regular files are read, the model's side files
// included.
model_t read_model(const std::filesystem::path& file, const read_progress_t& progress, const files_opened_t& opened = {});

} // namespace model_io
