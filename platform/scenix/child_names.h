#pragma once

// The names an import gives the children of each parent: a child takes the first of
// "name", "name-1", "name-2", ... that its parent has not given yet, in the order the
// children come, so siblings never share a path. Internal to the library.

#include "plexo/ustring.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace scenix::detail {

class child_names_t {
public:
    // The name of the next child of `parent` (any number that tells parents apart) that
    // wants `name`.
    plexo::ustring claim(std::size_t parent, const plexo::ustring& name);

private:
    using key_t = std::pair<std::size_t, plexo::ustring>;
    struct key_hash {
        std::size_t operator()(const key_t& key) const noexcept;
    };

    std::unordered_set<key_t, key_hash> m_given;
    // Per parent and wanted name, the suffix to try next. Names are never given back, so
    // every suffix below it is still taken: a search goes on where the last one stopped,
    // which keeps many children of one name linear rather than quadratic.
    std::unordered_map<key_t, std::uint64_t, key_hash> m_next_suffix;
};

} // namespace scenix::detail
