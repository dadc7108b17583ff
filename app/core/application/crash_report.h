#pragma once

// Crash reports: the text form of a dump that crash_handler_t wrote when an earlier run of
// the program crashed. The report names the signal, the crash annotations and, for every
// frame of the crashing thread, its demangled function, source file and line (where the
// module has line information) and its module. The frames are found again after the process
// is gone through the module map saved with the dump: a frame's module and its address
// inside the module's file, looked up in the running process when the module is loaded here
// too, else read from the module file by addr2line. Reports stay on this machine.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace app {

using crash_annotations_t = std::map<std::string, std::string>;

// The annotations every report carries: format, database, product, version and contact.
crash_annotations_t make_crash_annotations();

// The report of one dump ("<name>.dump" with its "<name>.info" beside it).
std::string format_crash_report(const std::filesystem::path& dump, const crash_annotations_t& annotations);

// Turns every dump in `folder` into "<name>.txt" beside it and removes the dump's files once
// its report is written. Returns the reports written, oldest first. A dump whose report
// cannot be written stays for the next start; an unreadable folder gives no reports.
std::vector<std::filesystem::path> write_crash_reports(const std::filesystem::path& folder, const crash_annotations_t& annotations);

} // namespace app
