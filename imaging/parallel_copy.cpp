/*
 * Out-of-line pieces of the row-parallel copies: the std::bad_cast thrower and the dynamic view
 * adaptors. Each adaptor reaches the typed view a variant holds through with_alternative, wraps it
 * and returns it inside another variant.
 */
#include "imaging/parallel_copy.h"

#include <typeinfo>

namespace gilext {

void raise_bad_cast()
{
    throw std::bad_cast();
}

any_image_const_view_t to_const_view(const any_image_view_t& v)
{
    return with_alternative(v, [](auto, const auto& alt) { return any_image_const_view_t(typename std::decay_t<decltype(alt)>::const_t(alt)); });
}

any_step_const_view_t to_step_view(const any_image_const_view_t& v)
{
    // The step alternative is chosen by the source's index I, so the step variant must list its
    // views in the same order as the plain variant.
    return with_alternative(v, [](auto I, const auto& alt) {
        using step_t = boost::mp11::mp_at_c<any_step_const_view_t, decltype(I)::value>;
        return any_step_const_view_t(step_t(gil::subsampled_view(alt, 1, 1)));
    });
}

any_step_const_view_t rotated90ccw_view(const any_image_const_view_t& v)
{
    return with_alternative(v, [](auto I, const auto& alt) {
        using step_t = boost::mp11::mp_at_c<any_step_const_view_t, decltype(I)::value>;
        return any_step_const_view_t(step_t(gil::rotated90ccw_view(alt)));
    });
}

// An empty view is its own flip: GIL's flip starts at the last row, which it lacks.
any_tiled_image_view_t flipped_up_down_view(const any_tiled_image_view_t& v)
{
    return with_alternative(v, [](auto, const auto& alt) {
        return alt.empty() ? any_tiled_image_view_t(alt) : any_tiled_image_view_t(gil::flipped_up_down_view(alt));
    });
}

} // namespace gilext
