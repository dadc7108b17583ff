/*
 * Gives out one shared, default-initialised displacement context, built on its first call.
 */
#include "shapes/displacement_context.h"

namespace VORTA_NS {

const displacement_context_t& default_displacement_context() noexcept
{
    static const displacement_context_t record;
    return record;
}

} // namespace VORTA_NS
