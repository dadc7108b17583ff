#pragma once

// The concrete BSDF classes: bsdf_impl over a single_bsdf or a composite_bsdf implements
// the 11 operations and owns the type's virtual table. The operation bodies are compiled
// once per type in the explicit instantiations (bsdf_types.h lists the 51 types).

#include "bsdf/composite_bsdf.h"
#include "bsdf/single_bsdf.h"

namespace VORTA_NS {

template <class Base>
struct bsdf_impl;

#define VORTA_BSDF_OPERATIONS                                                      \
    void eval(const bsdf_eval_query_t& q) const override;                          \
    void eval_adjoint(const bsdf_eval_query_t& q) const override;                  \
    void sample_with_reverse(const bsdf_sample_query_t& q) const override;         \
    void sample(const bsdf_sample_query_t& q) const override;                      \
    void sample_adjoint_with_reverse(const bsdf_sample_query_t& q) const override; \
    void sample_adjoint(const bsdf_sample_query_t& q) const override;              \
    void albedo(const bsdf_albedo_query_t& q) const override;                      \
    void roughness(const bsdf_roughness_query_t& q) const override;                \
    int count_lobes(int lobe_mask) const override;

template <class S, class Lobe>
struct bsdf_impl<single_bsdf<S, Lobe>> final : single_bsdf<S, Lobe> {
    using single_bsdf<S, Lobe>::single_bsdf;
    VORTA_BSDF_OPERATIONS
};

template <class S, class... L>
struct bsdf_impl<composite_bsdf<S, std::tuple<L...>>> final : composite_bsdf<S, std::tuple<L...>> {
    using composite_bsdf<S, std::tuple<L...>>::composite_bsdf;
    VORTA_BSDF_OPERATIONS
};

#undef VORTA_BSDF_OPERATIONS

} // namespace VORTA_NS
