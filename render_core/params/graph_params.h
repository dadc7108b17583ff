#pragma once

// What the render core uses of the scene-graph library's parameter helpers: the keys it
// shares with scene-graph nodes, the merge of two maps and the translation of texts.

#include "vorta_ns.h"

#include "scenix/params.h"
#include "scenix/values.h"

namespace VORTA_NS::graph_params {

using scenix::params::_gain_;
using scenix::params::_gamma_;
using scenix::params::_scale_;
using scenix::params::_type_;

// `base` with the entries of `given` laid over it (the given entries win).
inline plexo::any_map merge(const plexo::any_map& base, const plexo::any_map& given)
{
    return scenix::merge(base, given);
}

// The translation of a user-visible text.
inline std::string tr(const std::string& text) { return scenix::_Tr(text); }

} // namespace VORTA_NS::graph_params
