/*
 * Turns the selection into a material list and saves each entry with save_material under a
 * progress dialog, gathering failures that failure_report formats for a message. Every material
 * shares one `written` set, so a cancel also removes files of materials saved earlier in the same
 * job.
 */
#include "app/library/save_materials_job.h"

#include "app/core/document/param_access.h"
#include "app/library/material_save.h"

#include "scenix/params.h"

#include <wx/intl.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <exception>

namespace app {

namespace fs = boost::filesystem;

material_list_t selected_material_list(const std::set<scenix::path_node_ptr>& geometry_instances)
{
    material_list_t list;
    for (const auto& instance : geometry_instances)
        if (const auto material = instance->get_material())
            list.emplace(instance->get_node(), material);
    return list;
}

std::string material_display_name(const plexo::any_map& material, const std::string& unknown)
{
    std::string name;
    if (!try_get_param(material, scenix::params::_name_, name))
        name = unknown;
    return name;
}

std::vector<item_failure_t> save_materials_job(const material_save_target_t& target, const material_list_t& materials,
                                               job_progress_t& dialog)
{
    std::vector<item_failure_t> failures;
    std::set<fs::path> written;
    const job_texts_t& texts = dialog.texts();
    if (dialog.update(0, texts.initializing)) {
        // The divisor is at least 1, so an empty list divides by 1 and still reaches the final
        // update. Each material gets an equal share: with 4 materials, the third starts at 50.
        const double n = double(std::max<std::size_t>(materials.size(), 1));
        std::size_t i = 0;
        for (const auto& [node, material] : materials) {
            const std::string name = material_display_name(material->get(), texts.unknown_material);
            if (!dialog.update(std::int64_t(double(i) * 100.0 / n), name))
                break;
            // Maps the preview's fraction into this material's share: with 4 materials, i = 1 and
            // f = 0.5 give 37.5, truncated to 37.
            const auto progress = [&dialog, i, n, name](float f) {
                return dialog.update(std::int64_t((double(i) + double(f)) * 100.0 / n), name);
            };
            // A failed save is recorded and the loop goes on with the next material; by its
            // contract, save_material has already taken that material's files back out of
            // `written`.
            try {
                save_material(target.graph, target.device, target.folder, node, material->get(), target.thumbnail_size,
                              target.preview_passes, target.jpeg_quality, progress, written);
            } catch (const std::exception& e) {
                failures.push_back({name, e.what()});
            } catch (...) {
                failures.push_back({name, texts.unknown_error});
            }
            ++i;
        }
    }
    // Checked even when the loop ran to its end, so a cancel at any point undoes the whole job;
    // removal errors are ignored.
    if (dialog.is_cancelled()) {
        for (const auto& file : written) {
            boost::system::error_code ignored;
            fs::remove(file, ignored);
        }
        dialog.update(100, texts.cancelled);
    } else {
        dialog.update(100, texts.done);
    }
    return failures;
}

std::string failure_report(const std::string& intro, const std::vector<item_failure_t>& failures)
{
    std::string text = intro + "\n";
    for (const auto& failure : failures)
        text += "\n" + failure.name + ": " + failure.reason;
    return text;
}

} // namespace app
