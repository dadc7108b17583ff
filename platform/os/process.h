#pragma once

#include <cstddef>
#include <filesystem>

namespace os {

// The folder of the running executable (from /proc/self/exe); empty when unknown.
std::filesystem::path executable_folder();

// Lowers the calling thread's scheduling priority one step below normal.
void set_current_thread_below_normal();

// Fills `size` bytes from the kernel's cryptographic random source; throws on failure.
void random_bytes(void* data, std::size_t size);

} // namespace os
