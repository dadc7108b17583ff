#pragma once

// The image of one film at a flush: the mean per pixel in rows (index y·width + x) and the
// film's noise estimate (its weight; 0 until a flush computes it). Several images of
// recent films are combined by the inverse of their noise estimates.

#include "vorta_ns.h"

#include "simd/float4.h"
#include "sys/parallel_array.h"

#include <cstddef>
#include <memory>

namespace VORTA_NS {

using film_pixels_t = sys::parallel_array<simd::float4>;

struct film_image_t {
    std::shared_ptr<film_pixels_t> pixels = std::make_shared<film_pixels_t>();
    float weight = 0;

    film_image_t() = default;
    explicit film_image_t(std::size_t pixel_count) : pixels(std::make_shared<film_pixels_t>(pixel_count)) {}
};

} // namespace VORTA_NS
