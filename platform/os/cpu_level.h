#pragma once

// The processor capability level: one integer that summarises instruction-set support.
// The loader picks the render-core build by it (11 or more: the AVX build) and the image
// library picks its kernel variants by it. Header-only so that every deliverable compiles
// the same probe.

#include <cpuid.h>

#include <cstdint>

namespace os {

// The raw words the level is worked out from.
struct cpu_registers {
    std::uint32_t leaf1_ecx = 0;
    std::uint32_t leaf1_edx = 0;
    std::uint32_t leaf7_ebx = 0;
    std::uint64_t xcr0 = 0; // read only when leaf 1 reports OSXSAVE
};

constexpr bool bit(std::uint64_t word, int n) { return (word >> n) & 1u; }

// The first test that fails gives the level: 0, 3, 4, 5, 6, 8, 9, 10, 11, 12 or 13.
constexpr std::uint32_t cpu_level_from(const cpu_registers& r)
{
    const std::uint32_t ecx = r.leaf1_ecx, edx = r.leaf1_edx;
    if (!bit(edx, 25)) return 0;                  // SSE
    if (!bit(edx, 26)) return 3;                  // SSE2
    if (ecx == 0) return 4;                       // no leaf-1 ECX feature at all
    if (!bit(ecx, 9)) return 5;                   // SSSE3
    if (!bit(ecx, 19)) return 6;                  // SSE4.1
    if (!bit(ecx, 23)) return 8;                  // POPCNT
    if (!bit(ecx, 20)) return 9;                  // SSE4.2
    if (!bit(ecx, 27)) return 10;                 // OSXSAVE
    if (!(bit(r.xcr0, 1) && bit(r.xcr0, 2))) return 10; // OS saves SSE and AVX state
    if (!bit(ecx, 28)) return 10;                 // AVX
    if (!(bit(ecx, 0) && bit(ecx, 25))) return 11; // SSE3 and AES
    if (!bit(r.leaf7_ebx, 5)) return 12;          // AVX2
    return 12 + (bit(r.leaf7_ebx, 16) ? 1 : 0);   // AVX-512F
}

// Reads this processor's registers (XCR0 only after OSXSAVE is known to be set).
inline cpu_registers read_cpu_registers()
{
    cpu_registers r;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(1, 0, &a, &b, &c, &d)) {
        r.leaf1_ecx = c;
        r.leaf1_edx = d;
    }
    if (bit(r.leaf1_ecx, 27)) {
        std::uint32_t lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        r.xcr0 = (std::uint64_t(hi) << 32) | lo;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d))
        r.leaf7_ebx = b;
    return r;
}

// Worked out afresh at every call; no other effect, cannot fail.
inline std::uint32_t cpu_level() { return cpu_level_from(read_cpu_registers()); }

} // namespace os
