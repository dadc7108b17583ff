// Arbitrary bytes as an archive of property values (without Boost's header): every rejection
// must be an exception, and the sanitizers must stay quiet.
//
// Boost's own string and vector loaders size their buffers from stored counts, so a few
// bytes can ask for gigabytes; this harness alone caps operator new at 64 MiB and throws
// std::bad_alloc above it, as an allocator that is out of memory would.

#include "values/property_value_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <streambuf>

namespace {

constexpr std::size_t allocation_cap = std::size_t(64) << 20;

void* capped_allocation(std::size_t n, std::size_t alignment)
{
    if (n > allocation_cap)
        throw std::bad_alloc();
    void* p = alignment ? std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment)
                        : std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// The input bytes as a read-only stream buffer, without a copy.
struct memory_buffer : std::streambuf {
    memory_buffer(const std::uint8_t* data, std::size_t size)
    {
        char* begin = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
        setg(begin, begin, begin + size);
    }
    bool at_end() const { return gptr() == egptr(); }
};

} // namespace

void* operator new(std::size_t n) { return capped_allocation(n, 0); }
void* operator new[](std::size_t n) { return capped_allocation(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return capped_allocation(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return capped_allocation(n, std::size_t(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return capped_allocation(n, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    memory_buffer buffer(data, size);
    try {
        boost::archive::binary_iarchive archive(buffer, boost::archive::no_header);
        // The tests' archives hold several values one after the other.
        for (int i = 0; i < 64 && !buffer.at_end(); ++i) {
            boost::any value;
            archive >> value;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
