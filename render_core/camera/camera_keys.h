#pragma once

// The perspective camera's prepared state: eight keys spread evenly over the shutter
// (key k at normalised time k/7), stored component-major so that a 4-wide kernel loads
// one component of keys 0-3 or 4-7 at once: component c of key k is at c·8 + k.

#include "vorta_ns.h"

#include "camera/ray_batch.h"

namespace VORTA_NS {

struct camera_keys_t {
    static constexpr int key_count = 8;
    static constexpr int components = 12;

    // Camera-to-world affine map: x-axis column xyz, y-axis xyz, z-axis xyz, position xyz.
    alignas(16) float camera[components * key_count] = {};
    // Film-to-camera affine map: columns for film u, film v, depth, then the translation.
    alignas(16) float film[components * key_count] = {};
    alignas(16) float lens_radius[key_count] = {};
    alignas(16) float focal_distance[key_count] = {};
    float inv_width = 1;
    float inv_height = 1;

    static constexpr int index(int component, int key) { return component * key_count + key; }
};

// Single rays: batch.count rays.
void generate_rays_1(const camera_keys_t& keys, const ray_batch_t& batch) noexcept;
// Packets of four: batch.count packets; `weight_channels` is 3 (rgb) or 4 (wavelengths).
void generate_rays_4(const camera_keys_t& keys, const ray_batch_t& batch, int weight_channels) noexcept;

} // namespace VORTA_NS
