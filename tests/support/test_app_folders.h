#pragma once

// A program's folders kept inside one test folder, for tests that run the application
// manager: an installation in root/install (with the icons folder that marks an installed
// layout), an empty home folder with its data folder, and the home folder as Documents.

#include "app/core/application/app_folders.h"
#include "app/core/application/app_manager.h"

#include <filesystem>

namespace test_support {

// Registers the folders under root and creates the library folders; returns what creating
// the library folders returned, for the test to assert on.
inline bool init_folders_in(app::app_manager_t& manager, const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "install" / "icons");
    app::app_folder_inputs_t in;
    in.executable_folder = (root / "install").string();
    in.home = (root / "home").string();
    in.local_data = (root / "home" / ".local" / "share").string();
    in.documents = (root / "home").string();
    manager.folders.init_app_folders(in);
    return manager.init_library_folders();
}

} // namespace test_support
