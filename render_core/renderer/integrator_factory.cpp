/*
 * Keeps a process-wide table from renderer type to integrator maker, filled with the core's
 * integrators on first use and changed by register_integrator. make_integrator reads the type from
 * the parameter map and copies the matching maker out under the table's mutex. It calls the maker
 * only after the lock is released, so a slow maker does not hold up the table, and a maker that
 * registers a type does not deadlock on it.
 */
#include "renderer/integrator_factory.h"

#include "integrators/pg_integrator.h"
#include "integrators/quick_integrator.h"
#include "params/graph_params.h"
#include "params/param_access.h"

#include "render_api/params.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace VORTA_NS {

namespace {

template <class Integrator>
plexo::iptr<i_integrator_t> make(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                                 const plexo::iptr<i_scene_t>& scene)
{
    // Each integrator type fills an out pointer through its create; make turns that into the
    // return value that integrator_maker_t expects.
    plexo::iptr<i_integrator_t> out;
    Integrator::create(out, device, params, scene);
    return out;
}

// Every renderer type the core answers, with its integrator.
std::map<plexo::ustring, integrator_maker_t> core_integrators()
{
    namespace vp = vorta::params;
    return {
        // clang-format off
        {vp::_gi_renderer_, make<pg_integrator_t>},
        {vp::_albedo_renderer_, make<quick_integrator_t>},
        {vp::_normal_renderer_, make<quick_integrator_t>},
        {vp::_studio_renderer_, make<quick_integrator_t>},
        {vp::_dl_renderer_, make<quick_integrator_t>},
        {vp::_depth_renderer_, make<quick_integrator_t>},
        // clang-format on
    };
}

struct registry_t {
    std::mutex mutex;
    std::map<plexo::ustring, integrator_maker_t> makers = core_integrators();
};

registry_t& registry()
{
    // A function-local static is built once, thread-safely, on the first call.
    static registry_t r;
    return r;
}

} // namespace

void register_integrator(const plexo::ustring& type, integrator_maker_t maker)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // An empty std::function removes the entry, so a later make_integrator of that type throws.
    if (maker)
        r.makers[type] = std::move(maker);
    else
        r.makers.erase(type);
}

plexo::iptr<i_integrator_t> make_integrator(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                                            const plexo::iptr<i_scene_t>& scene)
{
    const auto type = get_param<plexo::ustring>(params, graph_params::_type_);
    integrator_maker_t maker;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto it = r.makers.find(type); it != r.makers.end())
            maker = it->second;
    }
    if (!maker)
        throw std::runtime_error("Unknown renderer type");
    return maker(device, params, scene);
}

} // namespace VORTA_NS
