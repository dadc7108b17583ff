#pragma once

// The 51 BSDF types of the render core. A principled BSDF fills four lobe slots in the
// order diffuse, base, transmission, coat; written with one letter per lobe:
//   D disney_diffuse                      G microfacet_reflection over anisotropic GGX (base)
//   S specular_reflection (base or coat)  M microfacet_transmission over GGX
//   T specular_transmission               P straight_transmission
//   C microfacet_reflection over GTR1 (coat)
// 46 composites and the two singles of a base alone come from the principled builder; the
// straight single, the black lambertian single and the null single complete the set.
// The operation bodies are compiled in the bsdf_types_*.cpp files, declared extern here.

#include "bsdf/bsdf_impl.h"
#include "bsdf/disney_diffuse.h"
#include "bsdf/fresnel_dielectric.h"
#include "bsdf/lambertian.h"
#include "bsdf/microfacet_distributions.h"
#include "bsdf/microfacet_reflection.h"
#include "bsdf/microfacet_transmission.h"
#include "bsdf/null_reflection.h"
#include "bsdf/specular_reflection.h"
#include "bsdf/specular_transmission.h"
#include "bsdf/straight_transmission.h"

namespace VORTA_NS {

using fresnel_t = fresnel_dielectric<rgb_spec>;

using lobe_D = disney_diffuse<rgb_spec>;
using lobe_G = microfacet_reflection<rgb_spec, fresnel_t, gtr2_aniso_distribution<rgb_spec>>;
using lobe_S = specular_reflection<rgb_spec, fresnel_t>;
using lobe_M = microfacet_transmission<rgb_spec, fresnel_t, gtr2_distribution<rgb_spec>>;
using lobe_T = specular_transmission<rgb_spec, fresnel_t>;
using lobe_P = straight_transmission<rgb_spec>;
using lobe_C = microfacet_reflection<rgb_spec, fresnel_t, gtr1_distribution<rgb_spec>>;
using lobe_lambert = lambertian<rgb_spec>;
using lobe_null = null_reflection<rgb_spec>;

template <class... L>
using composite_type = bsdf_impl<composite_bsdf<rgb_spec, std::tuple<L...>>>;
template <class L>
using single_type = bsdf_impl<single_bsdf<rgb_spec, L>>;

// The composite types in four groups of their instantiation files.
// clang-format off
#define VORTA_BSDF_DIFFUSE_GLOSSY(X) \
    X(lobe_D, lobe_G) X(lobe_D, lobe_G, lobe_C) X(lobe_D, lobe_G, lobe_S) X(lobe_D, lobe_G, lobe_M) \
    X(lobe_D, lobe_G, lobe_M, lobe_C) X(lobe_D, lobe_G, lobe_M, lobe_S) X(lobe_D, lobe_G, lobe_T) X(lobe_D, lobe_G, lobe_T, lobe_C) \
    X(lobe_D, lobe_G, lobe_T, lobe_S) X(lobe_D, lobe_G, lobe_P) X(lobe_D, lobe_G, lobe_P, lobe_C) X(lobe_D, lobe_G, lobe_P, lobe_S)
#define VORTA_BSDF_DIFFUSE_SPECULAR(X) \
    X(lobe_D, lobe_S) X(lobe_D, lobe_S, lobe_C) X(lobe_D, lobe_S, lobe_S) X(lobe_D, lobe_S, lobe_M) \
    X(lobe_D, lobe_S, lobe_M, lobe_C) X(lobe_D, lobe_S, lobe_M, lobe_S) X(lobe_D, lobe_S, lobe_T) X(lobe_D, lobe_S, lobe_T, lobe_C) \
    X(lobe_D, lobe_S, lobe_T, lobe_S) X(lobe_D, lobe_S, lobe_P) X(lobe_D, lobe_S, lobe_P, lobe_C) X(lobe_D, lobe_S, lobe_P, lobe_S)
#define VORTA_BSDF_GLOSSY_BASE(X) \
    X(lobe_G, lobe_C) X(lobe_G, lobe_S) X(lobe_G, lobe_M) X(lobe_G, lobe_M, lobe_C) \
    X(lobe_G, lobe_M, lobe_S) X(lobe_G, lobe_T) X(lobe_G, lobe_T, lobe_C) X(lobe_G, lobe_T, lobe_S) \
    X(lobe_G, lobe_P) X(lobe_G, lobe_P, lobe_C) X(lobe_G, lobe_P, lobe_S)
#define VORTA_BSDF_SPECULAR_BASE(X) \
    X(lobe_S, lobe_C) X(lobe_S, lobe_S) X(lobe_S, lobe_M) X(lobe_S, lobe_M, lobe_C) \
    X(lobe_S, lobe_M, lobe_S) X(lobe_S, lobe_T) X(lobe_S, lobe_T, lobe_C) X(lobe_S, lobe_T, lobe_S) \
    X(lobe_S, lobe_P) X(lobe_S, lobe_P, lobe_C) X(lobe_S, lobe_P, lobe_S)
// clang-format on
#define VORTA_BSDF_SINGLES(X) X(lobe_G) X(lobe_S) X(lobe_P) X(lobe_lambert) X(lobe_null)

#define VORTA_BSDF_EXTERN_COMPOSITE(...) \
    extern template struct bsdf_impl<composite_bsdf<rgb_spec, std::tuple<__VA_ARGS__>>>;
#define VORTA_BSDF_EXTERN_SINGLE(L) extern template struct bsdf_impl<single_bsdf<rgb_spec, L>>;

VORTA_BSDF_DIFFUSE_GLOSSY(VORTA_BSDF_EXTERN_COMPOSITE)
VORTA_BSDF_DIFFUSE_SPECULAR(VORTA_BSDF_EXTERN_COMPOSITE)
VORTA_BSDF_GLOSSY_BASE(VORTA_BSDF_EXTERN_COMPOSITE)
VORTA_BSDF_SPECULAR_BASE(VORTA_BSDF_EXTERN_COMPOSITE)
VORTA_BSDF_SINGLES(VORTA_BSDF_EXTERN_SINGLE)

} // namespace VORTA_NS
