/*
 * Power-of-two rounding, and a dynamic-view front end to the typed make_pyramid.
 */
#include "imaging/pyramid_impl.h"

namespace gilext {

std::uint32_t power_of_two_at_least(std::uint32_t n)
{
    // The loop stops at 2^31 so p never overflows. Any n above that yields 0x80000000, and an n of
    // 0 or 1 yields 1.
    std::uint32_t p = 1;
    while (p < n && p < 0x80000000u) p *= 2;
    return p;
}

void make_pyramid_levels(const any_image_view_t& src, int x_edge, int y_edge, std::vector<any_image_t>& levels)
{
    with_alternative(src, [&](auto, const auto& v) {
        using P = typename std::decay_t<decltype(v)>::value_type;
        std::vector<image_of<P>> typed;
        make_pyramid<P>(const_view_of<P>(v), x_edge, y_edge, typed);
        levels.resize(typed.size());
        for (std::size_t i = 0; i < typed.size(); ++i) levels[i] = any_image_t(typed[i]);
    });
}

} // namespace gilext
