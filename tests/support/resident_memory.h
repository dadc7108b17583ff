#pragma once

// The test process's peak resident memory, for tests that show that damaged input cannot
// make the program allocate without bound.

#include <cstdint>
#include <fstream>
#include <string>

namespace test_support {

// VmHWM from /proc/self/status, in bytes; 0 when it cannot be read.
inline std::uint64_t peak_resident_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

} // namespace test_support
