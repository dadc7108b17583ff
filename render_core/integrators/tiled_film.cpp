/*
 * Sizing and clearing of the tiled film, built for float4 and float pixels.
 */
#include "integrators/tiled_film.h"

#include <algorithm>

namespace VORTA_NS {

template <class T>
void tiled_film_t<T>::resize(int width, int height)
{
    m_width = width;
    m_height = height;
    // Rounds up to whole tiles: a width of 33 gives (33 + 15) >> 4 = 3 tiles across.
    m_tiles_across = (width + 15) >> 4;
    m_tiles_down = (height + 15) >> 4;
    m_tile_count = m_tiles_across * m_tiles_down;
    m_data.resize(std::size_t(m_tile_count) * film_tile_pixels);
}

template <class T>
void tiled_film_t<T>::clear_tile(int t, const T& value) noexcept
{
    T* first = tile(t);
    std::fill(first, first + film_tile_pixels, value);
}

template class tiled_film_t<simd::float4>;
template class tiled_film_t<float>;

} // namespace VORTA_NS
