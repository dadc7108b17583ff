// Imports one model file the way the program does (scenix::load_model: the importer
// program under its limits, the stream read back, the asset built) and prints one line:
// wall seconds, this process's and the importer's peak resident MiB, and the message the
// program would show ("imported" for a model). Used by scripts/damaged_models.py.
//   import_probe <model file>

#include "scenix/import.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_probe <model file>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string message = "imported";
    try {
        std::uint64_t count = 0;
        if (!scenix::load_model(argv[1], {}, count, {}))
            message = "no model";
    } catch (const std::exception& e) {
        message = e.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%.1f %ld %ld %s\n", seconds, self.ru_maxrss >> 10, children.ru_maxrss >> 10, message.c_str());
    return 0;
}
