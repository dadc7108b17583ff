/*
 * Saves the selected asset path nodes to a destination as a progress-dialog job. save_assets_job
 * gives each asset a random id and its name. It calls the app manager's save with a progress
 * callback scaled into that asset's share of the bar. On cancel or failure it deletes every file
 * the saves reported creating.
 */
#include "app/core/assets/save_assets_job.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/param_access.h"
#include "app/core/jobs/job_message_box.h"
#include "app/core/text/display_text.h"

#include "scenix/params.h"

#include <wx/intl.h>

#include <boost/filesystem/operations.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <exception>
#include <string>

namespace app {

namespace fs = boost::filesystem;

namespace {

void remove_files(const std::set<fs::path>& files)
{
    for (const auto& file : files) {
        boost::system::error_code ec;
        // Errors are ignored, so a file that is already gone does not stop the removal of the
        // rest.
        fs::remove(file, ec);
    }
}

std::string asset_name(const scenix::path_node_ptr& node, const std::string& unknown)
{
    std::string name;
    if (!try_get_param(node->get_params(), scenix::params::_name_, name))
        name = unknown;
    return name;
}

} // namespace

plexo::guid_t make_random_asset_id()
{
    // Boost's generator draws from the operating system's random source and sets the
    // version-4 and variant bits.
    const boost::uuids::uuid id = boost::uuids::random_generator()();
    plexo::guid_t guid;
    std::copy(id.begin(), id.end(), guid.bytes.begin());
    return guid;
}

void save_assets_job(app_manager_t& app, const std::set<scenix::path_node_ptr>& assets, const fs::path& destination,
                     job_progress_t& dialog)
{
    const job_texts_t& texts = dialog.texts();
    if (!dialog.update(0, texts.initializing)) {
        dialog.update(100, texts.cancelled);
        return;
    }
    boost::bimap<fs::path, fs::path> copies;
    std::set<fs::path> created;
    // At least 1, so an empty set never divides by zero.
    const double n = double(std::max<std::size_t>(assets.size(), 1));
    bool failed = false;
    std::size_t k = 0;
    for (const auto& node : assets) {
        const std::string name = asset_name(node, texts.unknown_asset);
        const auto id = make_random_asset_id();
        // With 4 assets, asset k = 2 starts at 50, and its own progress f = 0.5 shows 62. False
        // from the dialog stops the loop before this asset is saved.
        if (!dialog.update(std::int64_t(double(k) * 100.0 / n), name))
            break;
        // k, n and name are copied, so the callback reports this asset's slice; the dialog is
        // taken by reference.
        const auto sub_progress = [&dialog, k, n, name](float f) {
            return dialog.update(std::int64_t((double(k) + double(f)) * 100.0 / n), name);
        };
        try {
            // `created` and `copies` accumulate across all assets, so a later failure also removes
            // files written for earlier ones.
            app.save_asset(destination, app.scene_graph, node, name, id, {}, {}, {}, {}, true, sub_progress, created, copies);
        } catch (const std::exception& e) {
            job_message_box(display_text(texts.cannot_save_asset + name + "\n" + e.what()), wxString::FromUTF8(texts.error),
                            wxOK | wxICON_ERROR);
            failed = true;
            break;
        }
        ++k;
    }
    // Either way the dialog ends at 100; only the failed or cancelled path deletes what was
    // written.
    if (failed || dialog.is_cancelled()) {
        remove_files(created);
        dialog.update(100, texts.cancelled);
    } else {
        dialog.update(100, texts.done);
    }
}

} // namespace app
