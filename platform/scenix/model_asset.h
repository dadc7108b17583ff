#pragma once

// The second half of a model import: the model the importer sent becomes a model asset
// (see import.h for the overrides and the asset's layout).

#include "model_io/model.h"
#include "scenix/import.h"

namespace scenix {

// Reports progress from 0.8 to 1, a few times a second, and sees a cancel at each report;
// throws std::runtime_error ("Import failed: ...") for a model without usable geometry, a
// hierarchy nested too deep for `file`'s size (see load_model) or a cancel.
SCENIX_API plexo::iptr<i_asset_t> build_model_asset(const model_io::model_t& model, const std::filesystem::path& file,
                                                    const import_progress_t& progress, const std::vector<any_map>& overrides);

} // namespace scenix
