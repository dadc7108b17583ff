#pragma once

// A film stored in 16×16-pixel tiles: the 256 pixels of a tile are contiguous, row by
// row, and tiles follow each other row of tiles by row of tiles. The element of pixel
// (x, y) is at (((y >> 4)·tiles across + (x >> 4))·16 + (y & 15))·16 + (x & 15).
// Tiles beyond the right and bottom edges are stored whole; their outside pixels are
// never written by the passes.

#include "vorta_ns.h"

#include "simd/float4.h"
#include "sys/parallel_array.h"

#include <cstddef>

namespace VORTA_NS {

inline constexpr int film_tile_size = 16;
inline constexpr int film_tile_pixels = film_tile_size * film_tile_size;

template <class T>
class tiled_film_t {
public:
    // New size; the contents are unset (value-initialised where the storage grew, in
    // parallel) until a clear. A smaller size keeps the storage.
    void resize(int width, int height);

    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }
    int tiles_across() const noexcept { return m_tiles_across; }
    int tiles_down() const noexcept { return m_tiles_down; }
    int tile_count() const noexcept { return m_tile_count; }

    static std::size_t index(int x, int y, int tiles_across) noexcept
    {
        return ((std::size_t(y >> 4) * std::size_t(tiles_across) + std::size_t(x >> 4)) * 16 + std::size_t(y & 15)) *
                   16 +
               std::size_t(x & 15);
    }
    std::size_t index(int x, int y) const noexcept { return index(x, y, m_tiles_across); }

    T& operator[](std::size_t i) noexcept { return m_data[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_data[i]; }
    T& at(int x, int y) noexcept { return m_data[index(x, y)]; }
    const T& at(int x, int y) const noexcept { return m_data[index(x, y)]; }

    // The 256 elements of tile t.
    T* tile(int t) noexcept { return m_data.data() + std::size_t(t) * film_tile_pixels; }
    const T* tile(int t) const noexcept { return m_data.data() + std::size_t(t) * film_tile_pixels; }

    void clear_tile(int t, const T& value) noexcept;

    std::size_t size() const noexcept { return m_data.size(); }

private:
    int m_width = 0, m_height = 0;
    int m_tiles_across = 0, m_tiles_down = 0, m_tile_count = 0;
    sys::parallel_array<T> m_data;
};

extern template class tiled_film_t<simd::float4>;
extern template class tiled_film_t<float>;

} // namespace VORTA_NS
