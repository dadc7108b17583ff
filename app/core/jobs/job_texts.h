#pragma once

// The words a job on a progress dialog's thread reports or shows in its boxes. The
// translation catalogue is the GUI thread's: the words are translated there, before the job
// starts, and the job only reads the copies (UTF-8).

#include <string>

namespace app {

struct job_texts_t {
    std::string initializing;     // "Initializing..."
    std::string cancelled;        // "Cancelled"
    std::string done;             // "Done"
    std::string failed;           // "Failed"
    std::string error;            // "Error", a box's caption
    std::string unknown_error;    // "unknown error"
    std::string unknown_asset;    // "Unknown Asset"
    std::string unknown_material; // "Unknown Material"
    std::string cannot_save_asset;
    std::string cannot_find_asset;
    std::string package_not_made;
    std::string files_not_copied;
    std::string format_not_supported;
    std::string format_not_supported_caption;

    // The words in the current language. Call on the GUI thread.
    static job_texts_t translated();
};

} // namespace app
