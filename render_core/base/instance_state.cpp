/*
 * Builds the state each placed object starts with: one path node, a parameter copy and the
 * transform.
 */
#include "base/instance_state.h"

namespace VORTA_NS {

instance_state_t::instance_state_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                                   const plexo::iptr<i_transform_t>& transform)
    : m_params(params), m_transform(transform)
{
    m_path_nodes.push_back(node);
}

} // namespace VORTA_NS
