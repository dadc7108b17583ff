/*
 * Turns a dump of frame addresses and the text info file the crash handler wrote beside it into a
 * readable report, after the crashed process is gone. read_info collects the signal, the
 * interrupted and faulting addresses, the sender and the saved module map, and read_frames loads
 * the raw frame addresses. Each frame is matched to a mapping, turned into its module's link-time
 * address through the module's ELF program headers, then named by boost::stacktrace when this
 * process has the same module loaded, else by a spawned addr2line. write_crash_reports drives
 * format_crash_report for each dump in a folder and deletes a dump's files only after its report
 * is written.
 */
#include "app/core/application/crash_report.h"

#include "app/core/application/app_manager.h"
#include "app/core/log/crash_handler.h"
#include "app/core/log/log_file.h"
#include "app/core/text/replace_file.h"

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/stacktrace.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp below hands this environment to the addr2line child unchanged.
extern char** environ;

namespace app {

namespace {

namespace fs = std::filesystem;

// One line of the saved module map: [start, end) of the crashed process mapped from `path`
// at file offset `offset`.
struct mapping_t {
    // The range is half open, and `offset` is the file offset that `start` maps, so an address
    // inside the range lies at offset + (address - start) in the file.
    std::uintptr_t start = 0, end = 0, offset = 0;
    std::string path;
};

// What the handler wrote beside the frames.
struct crash_info_t {
    int signal = 0;
    // A pc of 0 is read as not recorded. `address` is printed only when `sender` is not positive.
    std::uintptr_t pc = 0, address = 0;
    long sender = 0;
    // Holds only mappings backed by a file given by an absolute path.
    std::vector<mapping_t> maps;
};

// Text with no hex digits gives 0, so a missing or malformed value reads as zero.
std::uintptr_t parse_hex(const std::string& text)
{
    return std::uintptr_t(std::strtoull(text.c_str(), nullptr, 16));
}

// A line of /proc/<pid>/maps: "start-end perms offset dev inode [path]".
std::optional<mapping_t> parse_mapping(const std::string& line)
{
    std::istringstream in(line);
    std::string range, perms, offset, device, inode;
    // Fewer than five fields, as on a blank line, gives no mapping.
    if (!(in >> range >> perms >> offset >> device >> inode))
        return std::nullopt;
    const auto dash = range.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    mapping_t m;
    m.start = parse_hex(range.substr(0, dash));
    m.end = parse_hex(range.substr(dash + 1));
    m.offset = parse_hex(offset);
    // The path is the rest of the line with leading blanks skipped, so spaces inside it survive.
    // Example: "7f00-7f80 r-xp 00001000 08:01 1234 /usr/lib/libm.so" gives start 0x7f00, end
    // 0x7f80, offset 0x1000 and that path; a line without a path leaves it empty.
    std::getline(in >> std::ws, m.path);
    return m;
}

// Before the "maps" line, each line is "key value" and unknown keys are skipped. Every line after
// it is read as a mapping. A missing file gives a zeroed result with no maps.
crash_info_t read_info(const fs::path& file)
{
    crash_info_t info;
    std::ifstream in(file);
    std::string line;
    bool in_maps = false;
    while (std::getline(in, line)) {
        if (in_maps) {
            // Anonymous mappings and bracketed ones such as "[stack]" have no file whose headers
            // could be read.
            if (auto m = parse_mapping(line); m && !m->path.empty() && m->path.front() == '/')
                info.maps.push_back(*m);
            continue;
        }
        std::istringstream fields(line);
        std::string key, value;
        // A key with no value leaves `value` empty, which atoi, atol and parse_hex turn into 0.
        fields >> key >> value;
        if (key == "signal")
            info.signal = std::atoi(value.c_str());
        else if (key == "pc")
            info.pc = parse_hex(value);
        else if (key == "address")
            info.address = parse_hex(value);
        else if (key == "sender")
            info.sender = std::atol(value.c_str());
        else if (key == "maps")
            in_maps = true;
    }
    return info;
}

// Where a frame of the crashed process lies: its module file and the address the module's
// own symbols and line tables use (the link-time virtual address).
struct module_address_t {
    std::string module;
    std::uintptr_t address = 0;
};

// Reads the program headers of a 64-bit ELF file and turns a file offset into the virtual
// address a loadable segment gives it.
std::optional<std::uintptr_t> file_offset_to_address(const std::string& module, std::uintptr_t file_offset)
{
    std::ifstream in(module, std::ios::binary);
    Elf64_Ehdr header{};
    // The loop reads raw Elf64_Phdr records, so anything that is not a 64-bit ELF file with
    // entries of exactly that size is refused. An unopenable file fails the first read.
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return std::nullopt;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        // Entry i lies at e_phoff + i * sizeof(Elf64_Phdr).
        in.seekg(std::streamoff(header.e_phoff + std::uint64_t(i) * sizeof segment));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment))
            return std::nullopt;
        // The first loadable segment whose file bytes hold the offset decides. Example: p_offset
        // 0x1000, p_filesz 0x5000, p_vaddr 0x401000 turns file offset 0x1234 into 0x401234.
        // Offsets past p_filesz match no segment.
        if (segment.p_type == PT_LOAD && file_offset >= segment.p_offset && file_offset < segment.p_offset + segment.p_filesz)
            return std::uintptr_t(file_offset - segment.p_offset + segment.p_vaddr);
    }
    return std::nullopt;
}

// The first mapping that contains the address decides. Example: start 0x7f0000001000, offset
// 0x2000 and address 0x7f0000001500 give file offset 0x2500.
std::optional<module_address_t> locate(const crash_info_t& info, std::uintptr_t address)
{
    for (const mapping_t& m : info.maps)
        if (address >= m.start && address < m.end) {
            if (auto a = file_offset_to_address(m.path, address - m.start + m.offset))
                return module_address_t{m.path, *a};
            // When that mapping's file gives no address, no later mapping is tried.
            return std::nullopt;
        }
    return std::nullopt;
}

// --- resolving in the running process, where the module is loaded too ---

struct loaded_search_t {
    fs::path module;
    // Stays empty when no loaded object is the module.
    std::optional<std::uintptr_t> base;
};

bool same_file(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    // Compares file identity, not spelling, so a symlink or a relative path to the same file
    // matches. Any error, such as a missing file, counts as different.
    return fs::equivalent(a, b, error);
}

// The load bias of `module` in this process, when this process has it loaded.
std::optional<std::uintptr_t> load_bias_here(const std::string& module)
{
    loaded_search_t search{module, std::nullopt};
    dl_iterate_phdr(
        [](dl_phdr_info* object, std::size_t, void* data) {
            auto& s = *static_cast<loaded_search_t*>(data);
            // An empty object name stands for the main program, whose file is reached through
            // /proc/self/exe.
            const fs::path path = object->dlpi_name && *object->dlpi_name ? fs::path(object->dlpi_name) : fs::path("/proc/self/exe");
            if (same_file(path, s.module)) {
                // dlpi_addr is the load bias, the amount added to link-time addresses in this
                // process.
                s.base = std::uintptr_t(object->dlpi_addr);
                // A nonzero return stops dl_iterate_phdr at the first match.
                return 1;
            }
            return 0;
        },
        &search);
    return search.base;
}

struct symbol_t {
    // An empty string or a line of 0 means not known.
    std::string function, file;
    std::size_t line = 0;
};

std::optional<symbol_t> resolve_here(const module_address_t& where)
{
    const auto bias = load_bias_here(where.module);
    if (!bias)
        return std::nullopt;
    // The run-time address here is the bias plus the link-time address. Example: bias
    // 0x555555554000 and address 0x1234 give 0x555555555234, which boost resolves from this
    // process's own loaded copy.
    const boost::stacktrace::frame frame(reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(*bias + where.address));
    return symbol_t{frame.name(), frame.source_file(), frame.source_line()};
}

// --- resolving from the module file, for modules this process has not loaded ---

// Runs addr2line on one address of `module`; no shell is involved, so odd file names are
// plain arguments.
std::optional<symbol_t> resolve_with_addr2line(const module_address_t& where)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    // Diagnostics of addr2line are thrown away.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char address[32];
    std::snprintf(address, sizeof address, "0x%llx", static_cast<unsigned long long>(where.address));
    // argv needs writable char pointers, hence the copy of the path and the char arrays below.
    std::string module = where.module;
    char tool[] = "addr2line", demangle[] = "-C", functions[] = "-f", executable[] = "-e";
    char* argv[] = {tool, demangle, functions, executable, module.data(), address, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "addr2line", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[1024];
        ssize_t n;
        while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, std::size_t(n));
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(pipe_fds[0]);
    std::istringstream lines(output);
    symbol_t symbol;
    std::string location;
    // With -f, addr2line prints the function on one line and "file:line" on the next. A spawn
    // failure or fewer than two lines gives nothing.
    if (spawned != 0 || !std::getline(lines, symbol.function) || !std::getline(lines, location))
        return std::nullopt;
    if (symbol.function == "??")
        symbol.function.clear();
    const auto colon = location.rfind(':');
    if (colon != std::string::npos && location.compare(0, 2, "??") != 0) {
        symbol.file = location.substr(0, colon);
        symbol.line = std::size_t(std::strtoul(location.c_str() + colon + 1, nullptr, 10));
    }
    return symbol;
}

// Lower-case hex with a "0x" prefix: 255 gives "0xff", 0 gives "0x0".
std::string hex(std::uintptr_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// One report line: "<n># <function> at <file>:<line> in <module>", leaving out what is not
// known. `exact` is false for return addresses, which point just after their call: the call
// itself is one byte earlier.
std::string describe_frame(const crash_info_t& info, std::uintptr_t address, bool exact)
{
    const auto where = locate(info, exact ? address : address - 1);
    // An address outside every saved mapping is printed as bare hex.
    if (!where)
        return hex(address);
    std::optional<symbol_t> symbol = resolve_here(*where);
    // addr2line is asked when the module is not loaded here or when boost found neither file nor
    // function. If addr2line fails too, the in-process result, possibly empty, is kept.
    if (!symbol || (symbol->file.empty() && symbol->function.empty()))
        if (auto from_file = resolve_with_addr2line(*where))
            symbol = from_file;
    std::string text;
    if (symbol && !symbol->function.empty())
        text = symbol->function;
    else
        text = hex(address);
    // A line of 0 means unknown, so the location is left out.
    if (symbol && !symbol->file.empty() && symbol->line > 0)
        text += " at " + fs::path(symbol->file).lexically_normal().string() + ":" + std::to_string(symbol->line);
    // The trailing offset is the looked-up link-time address, so a return address 0x401234 shows
    // "(+0x401233)" after its own hex.
    return text + " in " + where->module + " (+" + hex(where->address) + ")";
}

std::string signal_name(int signal)
{
    // sigabbrev_np gives the name without "SIG", so 11 becomes "SIGSEGV". Zero, negative or
    // unnamed signals give "unknown".
    const char* abbreviation = signal > 0 ? sigabbrev_np(signal) : nullptr;
    return abbreviation ? std::string("SIG") + abbreviation : "unknown";
}

std::string crash_time(const fs::path& dump)
{
    std::error_code error;
    // The dump's modification time stands for the crash time.
    const auto written = fs::last_write_time(dump, error);
    if (error)
        return "unknown";
    // file_clock and system_clock differ, so the time passes through to_sys before becoming a
    // time_t.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

std::vector<std::uintptr_t> read_frames(const fs::path& dump)
{
    std::ifstream in(dump, std::ios::binary);
    // The dump holds raw frame addresses in the form boost::stacktrace's from_dump reads.
    const auto trace = boost::stacktrace::stacktrace::from_dump(in);
    std::vector<std::uintptr_t> frames;
    for (const auto& frame : trace)
        frames.push_back(reinterpret_cast<std::uintptr_t>(frame.address()));
    return frames;
}

} // namespace

crash_annotations_t make_crash_annotations()
{
    // Being a std::map, the result is printed sorted by key: database, format, product, user,
    // version.
    const std::string version = version_text(app_manager_t::program_version);
    return {
        {"format", "minidump"},
        {"database", "lumivex"},
        {"product", "Lumivex"},
        {"version", version},
        {"user", "crash-reports@lumivex.invalid"},
    };
}

std::string format_crash_report(const fs::path& dump, const crash_annotations_t& annotations)
{
    fs::path info_file = dump;
    // "x.dump" gives "x" with crash_handler_t::info_extension.
    info_file.replace_extension(crash_handler_t::info_extension);
    const crash_info_t info = read_info(info_file);
    std::vector<std::uintptr_t> frames = read_frames(dump);

    // The handler's own frames come first; the crash proper starts at the interrupted
    // instruction, when the unwinder found it.
    const auto interrupted = std::find(frames.begin(), frames.end(), info.pc);
    // When pc is 0 or missing from the frames, every frame is kept, the handler's too, and none is
    // treated as exact.
    const bool found = info.pc != 0 && interrupted != frames.end();
    if (found)
        frames.erase(frames.begin(), interrupted);

    std::ostringstream out;
    out << "Lumivex crash report\n";
    out << "crashed at: " << crash_time(dump) << "\n";
    out << "signal: " << info.signal << " (" << signal_name(info.signal) << ")\n";
    // A positive sender id is printed in place of the faulting address.
    if (info.sender > 0)
        out << "sent by process: " << info.sender << "\n";
    else
        out << "address: " << hex(info.address) << "\n";
    out << "\nannotations:\n";
    for (const auto& [key, value] : annotations)
        out << "  " << key << ": " << value << "\n";
    out << "\nstack of the crashing thread:\n";
    // A runaway recursion repeats one return address hundreds of times: resolve it once.
    std::map<std::pair<std::uintptr_t, bool>, std::string> described;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The flag is part of the key because frame 0 is looked up at its own address, while the
        // same address elsewhere is looked up one byte earlier.
        const auto key = std::make_pair(frames[i], found && i == 0);
        auto it = described.find(key);
        if (it == described.end())
            it = described.emplace(key, describe_frame(info, key.first, key.second)).first;
        // Indices below 10 get a leading space so the columns line up: " 9# " and "10# ".
        out << (i < 10 ? " " : "") << i << "# " << it->second << "\n";
    }
    if (frames.empty())
        out << "  (no frames were saved)\n";
    return out.str();
}

std::vector<fs::path> write_crash_reports(const fs::path& folder, const crash_annotations_t& annotations)
{
    std::vector<fs::path> dumps;
    std::error_code error;
    // An error when opening or advancing ends the walk, so an unreadable folder gives no dumps.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == crash_handler_t::dump_extension && it->is_regular_file(error))
            dumps.push_back(it->path());
    std::sort(dumps.begin(), dumps.end()); // the names begin with the time of the run

    std::vector<fs::path> reports;
    for (const fs::path& dump : dumps) {
        fs::path report = dump;
        // "x.dump" becomes "x.txt".
        report.replace_extension(".txt");
        // Whole or absent: written beside and renamed.
        if (!replace_file(boost::filesystem::path(report.native()), format_crash_report(dump, annotations)))
            continue;
        fs::path info = dump;
        info.replace_extension(crash_handler_t::info_extension);
        // Both removals share `error`, and a failed removal still lists the report. A dump left
        // behind is reported again by a later call, which replaces the text file.
        fs::remove(dump, error);
        fs::remove(info, error);
        reports.push_back(report);
    }
    return reports;
}

} // namespace app
