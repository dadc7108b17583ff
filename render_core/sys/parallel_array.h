#pragma once

// A 64-byte aligned array of plain values (films, film images) for images of millions of
// pixels, in huge pages where the kernel grants them (sys/large_block.h): growing it
// value-initialises the new elements in parallel blocks on the oneTBB workers, so that
// the page faults and the stores of a fresh allocation are spread over the cores instead
// of stalling one thread; shrinking keeps the storage, so that an image that returns to
// an earlier size allocates nothing.
//
// Unlike std::vector, a growth beyond the capacity does not keep the old elements: every
// element of the new block is value-initialised (the users overwrite or clear them).

#include "vorta_ns.h"

#include "sys/large_block.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace VORTA_NS::sys {

// Where the storage comes from (sys/large_block.h): huge pages for blocks of 2 MiB and
// more, for images that are written once and kept; ordinary pages for tables that grow now
// and then between the passes of a render, while the workers wait.
enum class page_kind { huge, ordinary };

template <class T, page_kind Pages = page_kind::huge>
class parallel_array {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    using value_type = T;

    parallel_array() = default;
    explicit parallel_array(std::size_t n) { resize(n); }
    parallel_array(const parallel_array&) = delete;
    parallel_array& operator=(const parallel_array&) = delete;

    std::size_t size() const noexcept { return m_size; }
    std::size_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    T* data() noexcept { return m_data.get(); }
    const T* data() const noexcept { return m_data.get(); }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + m_size; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + m_size; }
    T& operator[](std::size_t i) noexcept { return m_data.get()[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_data.get()[i]; }

    // n elements; the ones beyond the old size (all of them after a reallocation) are T{}.
    void resize(std::size_t n)
    {
        if (n > m_capacity) {
            resize_for_overwrite(n);
            m_size = 0;
        }
        if (n > m_size)
            fill(m_size, n, T{});
        m_size = n;
    }

    // n elements, the ones beyond the old size left unset: for arrays the caller writes
    // whole before reading (the elements are trivially copyable, so the storage holds them).
    void resize_for_overwrite(std::size_t n)
    {
        if (n > m_capacity) {
            void* block = Pages == page_kind::huge ? allocate_large(n * sizeof(T)) : allocate_ordinary(n * sizeof(T));
            if (!block)
                throw std::bad_alloc();
            m_data.reset(static_cast<T*>(block));
            m_capacity = n;
        }
        m_size = n;
    }

    // Elements [first, last) become `value`, in parallel for large ranges.
    void fill(std::size_t first, std::size_t last, const T& value)
    {
        T* p = m_data.get();
        if (last - first < parallel_grain) {
            std::uninitialized_fill(p + first, p + last, value);
            return;
        }
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(first, last, parallel_grain),
            [&](const tbb::blocked_range<std::size_t>& r) {
                std::uninitialized_fill(p + r.begin(), p + r.end(), value);
            },
            tbb::simple_partitioner());
    }

private:
    // Elements per parallel block: 64 KiB to 256 KiB of stores, several pages each.
    static constexpr std::size_t parallel_grain = 16384;

    struct free_block {
        void operator()(T* p) const noexcept { free_large(p); }
    };

    std::unique_ptr<T, free_block> m_data;
    std::size_t m_size = 0, m_capacity = 0;
};

} // namespace VORTA_NS::sys
