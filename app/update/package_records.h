#pragma once

// The records the standard-library check passes between the package list, the download
// dialog and the download run: one package of the list, and the result of one check.

#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

// One package of the list; a plain value (copies own their texts).
struct package_record_t {
    // The version in the installed package's "version" file; 0 when there is none.
    unsigned int installed_version = 0;
    unsigned int version = 0;
    // The archive's address relative to the root; its last component is the archive's file
    // name, and the archive holds a folder named after it without the extension.
    std::wstring url;
    // "material", "environment", "background" or "asset".
    std::string type;
    // Whether the package starts selected in the download dialog.
    bool checked = false;
    // The archive's size in bytes as the list states it; 0 when the list gives none.
    std::uint64_t size = 0;
    // The library folder the archive is unpacked into.
    std::wstring folder;
};

// The result of one check.
struct package_stats_t {
    std::size_t offered = 0;
    // Packages downloaded and unpacked without error.
    std::size_t downloaded = 0;
    unsigned int list_version = 0;
    // Over every package element of the list, whatever its type.
    unsigned int lowest_version = 0xFFFFFFFFu;
    unsigned int highest_version = 1;
    // A download or unpacking failed (and was reported): the packages after it were not
    // attempted, so the list must not be recorded as installed.
    bool failed = false;
};

} // namespace app
