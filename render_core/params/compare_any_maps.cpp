/*
 * Walks both maps in step and returns at the first key or value that differs, or as soon as one
 * map runs out.
 */
#include "params/compare_any_maps.h"

#include "plexo/any_compare.h"

namespace VORTA_NS {

std::weak_ordering compare_any_maps(const plexo::any_map& a, const plexo::any_map& b)
{
    auto ia = a.begin(), ib = b.begin();
    for (;; ++ia, ++ib) {
        if (ia == a.end())
            return ib == b.end() ? std::weak_ordering::equivalent : std::weak_ordering::less;
        if (ib == b.end())
            return std::weak_ordering::greater;
        if (auto c = ia->first <=> ib->first; c != 0)
            return c;
        // any_compare is a less-than, so it is asked both ways; when neither holds, the values
        // count as equivalent and the walk goes on.
        if (plexo::any_compare(ia->second, ib->second))
            return std::weak_ordering::less;
        if (plexo::any_compare(ib->second, ia->second))
            return std::weak_ordering::greater;
    }
}

} // namespace VORTA_NS
