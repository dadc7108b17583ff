#include "renderer/integrator_factory.h"

#include "params/graph_params.h"
#include "params/param_access.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace VORTA_NS {

namespace {

struct registry_t {
    std::mutex mutex;
    std::map<plexo::ustring, integrator_maker_t> makers;
};

registry_t& registry()
{
    static registry_t r;
    return r;
}

} // namespace

void register_integrator(const plexo::ustring& type, integrator_maker_t maker)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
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
