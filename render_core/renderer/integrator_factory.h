#pragma once

// Makes the integrator that a renderer parameter map's type entry names.

#include "base/i_device.h"
#include "base/i_scene.h"
#include "integrators/i_integrator.h"
#include "vorta_ns.h"

#include "plexo/any_map.h"

#include <functional>

namespace VORTA_NS {

using integrator_maker_t = std::function<
    plexo::iptr<i_integrator_t>(const plexo::iptr<i_device_t>&, const plexo::any_map&, const plexo::iptr<i_scene_t>&)>;

// The integrator for the map's type: a missing type throws plexo::key_not_found, a type
// that is not a plexo::ustring boost::bad_any_cast, a type without an integrator
// std::runtime_error "Unknown renderer type".
plexo::iptr<i_integrator_t> make_integrator(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                                            const plexo::iptr<i_scene_t>& scene);

// Makes `maker` the integrator of renderer type `type` (replacing an earlier one; an
// empty maker removes it). The factory starts from its table of the core's integrators;
// this lets a caller (a test) put another integrator in place of one.
void register_integrator(const plexo::ustring& type, integrator_maker_t maker);

} // namespace VORTA_NS
