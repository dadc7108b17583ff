#pragma once

// The two-way index between the path nodes of the attached instances and their ids,
// (geometry index << 32) | instance id; selection masks read it.

#include "vorta_ns.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace scenix {
class path_node_t;
}

namespace VORTA_NS {

struct path_node_ids_t {
    std::unordered_map<std::shared_ptr<scenix::path_node_t>, std::uint64_t> ids;
    std::unordered_map<std::uint64_t, std::shared_ptr<scenix::path_node_t>> nodes;

    void insert(const std::shared_ptr<scenix::path_node_t>& node, std::uint64_t id)
    {
        ids.emplace(node, id);
        nodes.emplace(id, node);
    }
    void clear() noexcept
    {
        ids.clear();
        nodes.clear();
    }
};

} // namespace VORTA_NS
