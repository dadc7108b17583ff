/*
 * Hands out unique child names per parent: a name's first claim keeps it, later claims try
 * numbered suffixes from a counter that only grows.
 */
#include "child_names.h"

#include <boost/container_hash/hash.hpp>

#include <string>

namespace scenix::detail {

std::size_t child_names_t::key_hash::operator()(const key_t& key) const noexcept
{
    std::size_t seed = key.first;
    boost::hash_combine(seed, key.second.hash());
    return seed;
}

plexo::ustring child_names_t::claim(std::size_t parent, const plexo::ustring& name)
{
    if (m_given.emplace(parent, name).second)
        return name;
    // Three claims of "a" give "a", "a-1" and "a-2".
    auto& suffix = m_next_suffix.try_emplace(key_t(parent, name), 1).first->second;
    for (;; ++suffix) {
        const plexo::ustring candidate(name.string() + "-" + std::to_string(suffix));
        if (m_given.emplace(parent, candidate).second) {
            ++suffix;
            return candidate;
        }
    }
}

} // namespace scenix::detail
