/*
 * Creates the environment that emits nothing and answers its two evaluation queries with zero
 * values while marking them valid, so escaped rays read zero rather than a failure.
 */
#include "lights/null_environment.h"

namespace VORTA_NS {

void null_environment_t::create(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                                const plexo::iptr<i_transform_t>& transform)
{
    out = plexo::iptr<i_instance_t>(new null_environment_t(node, transform));
}

void null_environment_t::eval_emitter(const light_eval_query_t& query)
{
    *query.radiance = simd::float4(0.0f);
    *query.pdf = 0.0f;
    *query.valid = true;
}

void null_environment_t::eval_emission(const emission_pdf_query_t& query)
{
    *query.area_pdf = 0.0f;
    *query.direction_pdf = 0.0f;
    *query.valid = true;
}

} // namespace VORTA_NS
