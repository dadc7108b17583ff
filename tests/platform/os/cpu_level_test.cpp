/*
 * Tests os::cpu_level_from, which turns captured CPUID and XCR0 register values into a numbered
 * level, and os::cpu_level on the running machine. The first test builds register sets on each
 * side of every boundary, starting from nothing or from avx_aes() and setting or clearing one bit.
 * The second reads the first flags line of /proc/cpuinfo and checks the level thresholds against
 * the flags listed there.
 */
#include "os/cpu_level.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t b(int n) { return 1u << n; }

// A processor that passes every step up to AVX with AES, without AVX2.
constexpr os::cpu_registers avx_aes()
{
    os::cpu_registers r;
    r.leaf1_edx = b(25) | b(26);
    r.leaf1_ecx = b(0) | b(9) | b(19) | b(20) | b(23) | b(25) | b(27) | b(28);
    r.xcr0 = 0b111;
    return r;
}

struct level_case {
    const char* what;
    os::cpu_registers regs;
    std::uint32_t level;
};

// Takes r by value and edits the copy, so every case can start from the same baseline without
// changing it.
os::cpu_registers with(os::cpu_registers r, void (*edit)(os::cpu_registers&))
{
    edit(r);
    return r;
}

} // namespace

TEST(CpuLevel, EachStepBoundary)
{
    // Each case sets or clears the bit its name points at. For example, clearing leaf1_ecx bit 19
    // from avx_aes() drops the level from 12 to 6, while the no-OSXSAVE, SSE-only-XCR0 and no-AVX
    // cases all stop at 10.
    const level_case cases[] = {
        {"nothing", {}, 0},
        {"SSE only", with({}, [](os::cpu_registers& r) { r.leaf1_edx = b(25); }), 3},
        {"SSE2, empty ECX", with({}, [](os::cpu_registers& r) { r.leaf1_edx = b(25) | b(26); }), 4},
        {"SSE3 without SSSE3", with({}, [](os::cpu_registers& r) { r.leaf1_edx = b(25) | b(26); r.leaf1_ecx = b(0); }), 5},
        {"no SSE4.1", with(avx_aes(), [](os::cpu_registers& r) { r.leaf1_ecx &= ~b(19); }), 6},
        {"SSE4.2 without POPCNT", with(avx_aes(), [](os::cpu_registers& r) { r.leaf1_ecx &= ~b(23); }), 8},
        {"no SSE4.2", with(avx_aes(), [](os::cpu_registers& r) { r.leaf1_ecx &= ~b(20); }), 9},
        {"no OSXSAVE", with(avx_aes(), [](os::cpu_registers& r) { r.leaf1_ecx &= ~b(27); }), 10},
        {"OS saves SSE state only", with(avx_aes(), [](os::cpu_registers& r) { r.xcr0 = 0b011; }), 10},
        {"no AVX", with(avx_aes(), [](os::cpu_registers& r) { r.leaf1_ecx &= ~b(28); }), 10},
        {"AVX without AES", with(avx_aes(), [](os::cpu_registers& r) { r.leaf1_ecx &= ~b(25); }), 11},
        {"AVX without SSE3", with(avx_aes(), [](os::cpu_registers& r) { r.leaf1_ecx &= ~b(0); }), 11},
        {"AVX and AES, no AVX2", avx_aes(), 12},
        {"AVX2", with(avx_aes(), [](os::cpu_registers& r) { r.leaf7_ebx = b(5); }), 12},
        {"AVX2 and AVX-512F", with(avx_aes(), [](os::cpu_registers& r) { r.leaf7_ebx = b(5) | b(16); }), 13},
        {"AVX-512F without AVX2", with(avx_aes(), [](os::cpu_registers& r) { r.leaf7_ebx = b(16); }), 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::cpu_level_from(c.regs), c.level) << c.what;
}

TEST(CpuLevel, RealLevelAgreesWithProcCpuinfo)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (std::getline(in, line)) {
        // rfind at position 0 matches only lines that start with "flags", and the loop breaks
        // after the first one, so only the first processor listed is checked.
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string w; words >> w;)
                flags.insert(w);
            break;
        }
    }
    ASSERT_FALSE(flags.empty());
    const auto has = [&](const char* f) { return flags.count(f) > 0; };
    const std::uint32_t level = os::cpu_level();
    EXPECT_GE(level, 3u); // x86-64 always has SSE2
    EXPECT_EQ(level >= 11, has("avx") && has("sse4_2") && has("popcnt") && has("ssse3"));
    EXPECT_EQ(level >= 12, level >= 11 && has("pni") && has("aes"));
    EXPECT_EQ(level == 13, level >= 12 && has("avx2") && has("avx512f"));
}
