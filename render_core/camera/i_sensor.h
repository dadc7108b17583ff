#pragma once

// A camera sensor turns film, lens and time samples into primary rays (see ray_batch.h).
// The perspective camera implements it for rgb and four-wavelength spectra, each for
// single rays and for packets of four.

#include "vorta_ns.h"

#include "bsdf/spectrum.h"
#include "camera/ray_batch.h"
#include "rtc/embree.h"
#include "simd/float4.h"

#include "plexo/unknown.h"

namespace VORTA_NS {

// Spectrum tags that name the sensor interfaces' weight layouts.
template <class V>
struct scal_simd {
};
template <class T, int N>
struct wavelength_spectrum_spec {
    using value_type = T;
    static constexpr int channels = N;
};

template <class Spectrum>
struct i_sensor : plexo::i_unknown_t {
    virtual void generate_rays(const ray_batch_t& batch) = 0;
};

using i_sensor_rgb_t = i_sensor<spec<rgb_spectrum_spec<float>>>;
using i_sensor_rgb_simd_t = i_sensor<spec<rgb_spectrum_spec<scal_simd<simd::float4>>>>;
using i_sensor_wavelength_t = i_sensor<spec<wavelength_spectrum_spec<float, 4>>>;
using i_sensor_wavelength_simd_t = i_sensor<spec<wavelength_spectrum_spec<scal_simd<simd::float4>, 4>>>;

// One ray from an rgb sensor at film point `film`, lens point `lens` and shutter time `time`,
// written into `record`; its differentials and weight are not kept.
inline void generate_single_ray(i_sensor_rgb_t& sensor, const float film[2], const float lens[2], float time,
                                RTCRayHit& record)
{
    ray_differential_t diff;
    float weight[4];
    ray_batch_t batch;
    batch.film = film;
    batch.lens = lens;
    batch.time = &time;
    batch.rays = reinterpret_cast<std::byte*>(&record);
    batch.stride = sizeof record;
    batch.differentials = &diff;
    batch.weights = weight;
    batch.count = 1;
    sensor.generate_rays(batch);
}

} // namespace VORTA_NS
