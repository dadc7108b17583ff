#pragma once

// Texture files named by a model file. Models name their textures as their authoring tool
// saw them: relative to the model ("./duckCM.tga", "maps\\wood.jpg"), with another machine's
// absolute path ("C:\\work\\maps\\wood.jpg"), or upper-cased by an 8.3 format (3DS:
// "DUCKCM.TGA" for duckCM.tga). The files normally travel beside the model, so they are
// looked up in the model's folder.

#include "scenix/export.h"

#include <filesystem>
#include <string>

namespace scenix {

// The absolute path of the file that `reference` names, looked up in `model_folder`: the
// reference as written (backslashes read as separators), then ever shorter tails of it down
// to the file name alone; each element as spelled, else ignoring letter case. A reference
// that names an existing absolute file is kept; one that finds no file is returned unchanged.
SCENIX_API std::string model_texture_path(const std::filesystem::path& model_folder, const std::string& reference);

} // namespace scenix
