#pragma once

// The job of Tools > Save Selected Materials: the material of each selected object saved
// into a user-library folder, all-or-nothing when the user cancels.

#include "app/core/jobs/job_progress.h"

#include "render_api/i_device.h"
#include "scenix/node.h"
#include "scenix/path_node.h"
#include "scenix/scenix.h"
#include "scenix/vec.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace app {

// The material in force on each selected geometry instance, one entry per node object:
// two instances of one geometry node share an entry (the first in set order), while two
// nodes give two entries even when their material is the same object.
using material_list_t = std::map<plexo::iptr<scenix::i_node_t>, scenix::map_ptr>;
material_list_t selected_material_list(const std::set<scenix::path_node_ptr>& geometry_instances);

// The material's `_name_`, else `unknown` (the job's "Unknown Material").
std::string material_display_name(const plexo::any_map& material, const std::string& unknown);

struct material_save_target_t {
    plexo::iptr<scenix::i_scenix_t> graph;
    plexo::iptr<vorta::i_device_t> device;
    boost::filesystem::path folder;
    scenix::math::vec2i thumbnail_size{512, 512};
    int preview_passes = 12;
    int jpeg_quality = 90;
};

// A material or preset that could not be written, and why.
struct item_failure_t {
    std::string name;
    std::string reason;
};

// Saves each material of `materials` (in map order) with save_material, showing its name
// in `dialog` (range 100). A material whose save throws is left out and reported in the
// result; the rest are still saved. A cancel stops before the next material and removes
// every file the job wrote, ending with "Cancelled"; otherwise the job ends with "Done".
std::vector<item_failure_t> save_materials_job(const material_save_target_t& target, const material_list_t& materials,
                                               job_progress_t& dialog);

// "<intro>\n\n<name>: <reason>\n..." for the message that follows a job with failures.
std::string failure_report(const std::string& intro, const std::vector<item_failure_t>& failures);

} // namespace app
