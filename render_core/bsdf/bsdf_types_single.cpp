// Operation bodies of the single-lobe BSDF types (see bsdf_types.h).
#include "bsdf/bsdf_impl_body.h"
#include "bsdf/bsdf_types.h"

namespace VORTA_NS {

#define VORTA_BSDF_INSTANTIATE(L) template struct bsdf_impl<single_bsdf<rgb_spec, L>>;
VORTA_BSDF_SINGLES(VORTA_BSDF_INSTANTIATE)

} // namespace VORTA_NS
