// Operation bodies of one group of the composite BSDF types (see bsdf_types.h).
#include "bsdf/bsdf_impl_body.h"
#include "bsdf/bsdf_types.h"

namespace VORTA_NS {

#define VORTA_BSDF_INSTANTIATE(...) template struct bsdf_impl<composite_bsdf<rgb_spec, std::tuple<__VA_ARGS__>>>;
VORTA_BSDF_SPECULAR_BASE(VORTA_BSDF_INSTANTIATE)

} // namespace VORTA_NS
