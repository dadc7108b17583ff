#pragma once

// The job of Tools > Save Selected Assets: each selected asset becomes an asset file with a
// thumbnail in a user-library folder, all-or-nothing when the user cancels.

#include "app/core/jobs/job_progress.h"

#include "plexo/guid.h"
#include "scenix/path_node.h"

#include <boost/filesystem/path.hpp>

#include <set>

namespace app {

class app_manager_t;

// A new random id: version 4, RFC 4122 variant, from the system's cryptographic source.
plexo::guid_t make_random_asset_id();

// Saves each asset path node of the document (in set order) under its `_name_`
// ("Unknown Asset" without one) with a new random id, sharing one texture-copy map. The
// dialog (range 100) shows each name. A cancel, or a save that throws (reported in an
// "Error" box with the asset's name), ends with "Cancelled" after every file the job
// wrote has been removed; otherwise the job ends with "Done".
void save_assets_job(app_manager_t& app, const std::set<scenix::path_node_ptr>& assets, const boost::filesystem::path& destination,
                     job_progress_t& dialog);

} // namespace app
