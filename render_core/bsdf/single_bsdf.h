#pragma once

// A BSDF of one lobe: the frame followed by the lobe record.

#include "bsdf/bsdf.h"

namespace VORTA_NS {

template <class S, class Lobe>
struct single_bsdf : bsdf {
    using spectrum_type = S;
    using lobe_type = Lobe;

    Lobe lobe;

    single_bsdf(const float4& ng_, const bsdf_frame_t& f, const Lobe& l) : bsdf(ng_, f), lobe(l) {}

protected:
    ~single_bsdf() = default;
};

} // namespace VORTA_NS
