#include "scenix/import_process.h"

#include "model_io/import_budget.h"
#include "model_io/stream_reader.h"
#include "os/child_process.h"
#include "os/module_folder.h"
#include "scenix/values.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace scenix {

namespace {

std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The importer's limits as its run ended: what it started with, raised for its side files.
struct last_limits_t {
    std::uint64_t address_space_bytes = 0;
    std::uint32_t cpu_seconds = 0;
};

// The reason for an importer that ended without a complete model.
std::string ending_reason(const std::filesystem::path& program, const os::child_exit& exit, const model_io::stream_reader& reader,
                          const last_limits_t& limits)
{
    if (reader.error()) {
        // assimp passes on an allocation failure as the exception's own text.
        if (*reader.error() == "out of memory" || reader.error()->find("bad_alloc") != std::string::npos)
            return "the importer ran out of memory (limit " + mib(limits.address_space_bytes) + ")";
        return *reader.error();
    }
    if (exit.signalled && exit.code == SIGXCPU)
        return "the importer ran out of processor time (limit " + std::to_string(limits.cpu_seconds) + " s)";
    if (exit.signalled)
        return "the importer stopped (signal " + std::to_string(exit.code) + ")";
    if (exit.code == 127)
        return "the importer program " + program.string() + " could not be started";
    if (!reader.complete())
        return exit.code == 0 ? "the importer's output ends before the model does"
                              : "the importer stopped (exit code " + std::to_string(exit.code) + ")";
    return "the importer stopped (exit code " + std::to_string(exit.code) + ")";
}

// The limits the importer starts with: the budget of the model file, under the ceilings.
os::child_limits starting_limits(const std::filesystem::path& file, const import_limits_t& ceilings)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    const model_io::import_budget_t budget = model_io::import_budget(ec ? 0 : size);
    os::child_limits limits;
    if (ceilings.address_space_bytes > 0) {
        limits.address_space_bytes = std::min(budget.address_space_bytes, ceilings.address_space_bytes);
        limits.address_space_ceiling = ceilings.address_space_bytes;
    }
    if (ceilings.cpu_seconds > 0) {
        limits.cpu_seconds = std::min(budget.cpu_seconds, ceilings.cpu_seconds);
        limits.cpu_ceiling = ceilings.cpu_seconds;
    }
    return limits;
}

} // namespace

std::filesystem::path importer_program()
{
    return os::module_folder(reinterpret_cast<const void*>(&importer_program)) / "lumivex_importer";
}

model_io::model_t run_importer(const std::filesystem::path& program, const std::filesystem::path& file, const import_progress_t& progress,
                               const import_limits_t& limits)
{
    using clock = std::chrono::steady_clock;
    const os::child_limits start_limits = starting_limits(file, limits);
    os::child_process child;
    try {
        child.start(program, {file.string()}, start_limits);
    } catch (const std::exception& e) {
        throw import_error(std::string("the importer program could not be started (") + e.what() + ")");
    }
    const auto started = clock::now();
    last_limits_t current{start_limits.address_space_bytes, start_limits.cpu_seconds};
    // The importer may raise its limits for its side files. Its processor time has its
    // limit; the time it spends blocked (neither running nor waiting for a processor, so
    // that a loaded machine does not count) has one as well.
    auto check_time = [&] {
        // Past its processor-time limit the importer gets SIGXCPU, and the kernel raises the
        // limit by one second as it does so. That second is none of the importer's own raises:
        // a limit one second up, read when the importer's time has reached the old one (times
        // read after the limits) or it has already ended (no times), is the kernel's, and the
        // importer ran out of the limit before it. Its time as read lags the kernel's count
        // by up to a scheduler tick.
        constexpr double read_lag_seconds = 0.05;
        const os::child_limits now = child.current_limits();
        const auto times = child.times();
        const bool kernel_grace = current.cpu_seconds > 0 && now.cpu_seconds == current.cpu_seconds + 1 &&
                                  (!times || times->running_seconds >= double(current.cpu_seconds) - read_lag_seconds);
        if (now.cpu_seconds > 0 && !kernel_grace)
            current = {now.address_space_bytes, now.cpu_seconds};
        if (current.cpu_seconds == 0 || !times)
            return;
        const std::uint32_t limit = model_io::blocked_seconds_for(current.cpu_seconds);
        const double elapsed = std::chrono::duration<double>(clock::now() - started).count();
        if (elapsed - times->running_seconds - times->waiting_seconds > double(limit)) {
            child.kill();
            throw import_error("the importer was blocked too long (limit " + std::to_string(limit) + " s)");
        }
    };

    model_io::stream_reader reader;
    float reported = 0.f;
    auto report = [&] {
        if (progress && !progress(0.8f * reported, _Tr("Reading File"))) {
            child.kill();
            throw import_error("cancelled");
        }
    };
    report();
    auto last_report = clock::now();
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[1 << 20]);
    std::uint64_t total = 0;
    for (;;) {
        const auto n = child.read(buffer.get(), 1 << 20, std::chrono::milliseconds(100));
        if (n == 0)
            break;
        if (n > 0) {
            total += std::uint64_t(n);
            if (limits.output_bytes > 0 && total > limits.output_bytes) {
                child.kill();
                throw import_error("the importer's output exceeded its limit of " + mib(limits.output_bytes));
            }
            try {
                reader.feed(buffer.get(), std::size_t(n));
            } catch (const model_io::stream_error& e) {
                child.kill();
                throw import_error(std::string("the importer's output is malformed (") + e.what() + ")");
            }
        }
        if (reader.progress() > reported || clock::now() - last_report >= std::chrono::milliseconds(100)) {
            reported = reader.progress();
            report();
            check_time();
            last_report = clock::now();
        }
    }
    const os::child_exit exit = child.wait();
    if (reader.complete() && !exit.signalled && exit.code == 0)
        return reader.take_model();
    throw import_error(ending_reason(program, exit, reader, current));
}

} // namespace scenix
