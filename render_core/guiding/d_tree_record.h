#pragma once

#include "vorta_ns.h"

#include "math/vec.h"

namespace VORTA_NS::path_guiding {

// What a path found along one direction at a vertex, for training the vertex's leaf.
struct d_tree_record_t {
    math::vec3f direction; // world-space incident direction
    float statistical_weight = 0;
    float radiance = 0; // luminance of the incident radiance
    float product = 0;  // luminance of radiance × BSDF value
    float wo_pdf = 0;   // density with which the direction was actually chosen
    float bsdf_pdf = 0;
    float d_tree_pdf = 0;
    bool is_delta = false; // came from a specular or pass-through lobe
};

} // namespace VORTA_NS::path_guiding
