#pragma once

// Asset packages: a folder of asset files made from a list of model files, ready to be
// handed out as a library package. An XML description names the package and its assets:
//
//   <package name="MyPack" version="1.0"/>
//   <asset_list>
//     <asset src="models/chair.fbx" name="Chair" id="{...}"> <override_list>...</override_list> </asset>
//   </asset_list>
//   <override_list>...</override_list>           (for every asset)
//
// The package folder (the description's folder / name) is emptied and made again on every
// run, and a zip file of the package's name beside the description is removed.

#include "app/core/jobs/job_progress.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace app {

class app_manager_t;

// A package name that names one folder beside the description: not empty, not "." or
// "..", no '/'.
bool is_plain_package_name(const std::string& name);
// An asset source that stays inside the description's folder: relative, and not climbing
// out of it with "..".
bool is_contained_source(const std::string& src);

// Makes the package of `description`, running the import and save of every asset on
// `run`'s dialog ("Making Package"). A description without "package" or "asset_list", a
// name or a source that would reach outside the description's folder is refused with a
// message before anything on disk changes. When the user cancels, the package folder
// and the zip file are removed again.
void make_asset_package(app_manager_t& app, const boost::filesystem::path& description, const cancellable_job_runner_t& run);

} // namespace app
