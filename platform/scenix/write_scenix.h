#pragma once

// Exports a scene graph as a ".scenix" file: the scene serializer's stream of the graph
// after a short header. Reading the graph only, so rendering may go on meanwhile. Without
// an asset manager every asset is embedded, so the file stands alone.

#include "scenix/asset_manager.h"
#include "scenix/export.h"

#include <filesystem>

namespace scenix {

// Writes beside `file` and renames into place, so a failure leaves an existing file as it
// was. Throws std::invalid_argument for a null graph, std::runtime_error for I/O errors.
SCENIX_API void write_scenix(const std::filesystem::path& file, const plexo::iptr<i_asset_manager_t>& manager,
                             const plexo::iptr<i_scenix_t>& graph);
// Reads what write_scenix wrote into a new graph (base folder: the file's folder); throws
// std::runtime_error for a file that is missing, foreign or damaged.
SCENIX_API plexo::iptr<i_scenix_t> read_scenix(const std::filesystem::path& file, const plexo::iptr<i_asset_manager_t>& manager);

} // namespace scenix
