#include "imaging/normal_map.h"

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

namespace gilext {

void detail::parallel_for_rows(int height, const normal_map_rows_t& rows)
{
    if (height <= 0)
        return;
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 1), rows, tbb::auto_partitioner());
}

void parallel_make_normal_map(const any_image_const_view_t& src, const any_image_view_t& dst)
{
    // Source alternative first, then destination: each of the 169 cells reaches the typed
    // kernel of its own pair.
    boost::variant2::visit([](const auto& s, const auto& d) { parallel_make_normal_map(s, d); }, src, dst);
}

void parallel_make_normal_map(const any_tiled_image_const_view_t& src, const any_tiled_image_view_t& dst)
{
    boost::variant2::visit([](const auto& s, const auto& d) { parallel_make_normal_map(s, d); }, src, dst);
}

} // namespace gilext
