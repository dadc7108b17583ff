#pragma once

// The render core's internal interface ids. They never leave one build; the public ids
// that cross files come from the loader (render_api/ids.h).

#include "vorta_ns.h"

#include "plexo/guid.h"

namespace VORTA_NS {

extern const plexo::guid_t iid_2d_numeric;
extern const plexo::guid_t iid_2d_samplable;
extern const plexo::guid_t iid_2d_spectrum;
extern const plexo::guid_t iid_camera;
extern const plexo::guid_t iid_device;
extern const plexo::guid_t iid_environment;
extern const plexo::guid_t iid_filter;
extern const plexo::guid_t iid_reserved_8;
extern const plexo::guid_t iid_image;
extern const plexo::guid_t iid_instance;
extern const plexo::guid_t iid_integrator;
extern const plexo::guid_t iid_latlong_samplable;
extern const plexo::guid_t iid_material;
extern const plexo::guid_t iid_medium;
extern const plexo::guid_t iid_reserved_15;
extern const plexo::guid_t iid_normal_displacement;
extern const plexo::guid_t iid_param;
extern const plexo::guid_t iid_renderer;
extern const plexo::guid_t iid_rtc_displacement;
extern const plexo::guid_t iid_rtc_filter;
extern const plexo::guid_t iid_rtc_geometry;
extern const plexo::guid_t iid_rtc_scene;
extern const plexo::guid_t iid_sampler;
extern const plexo::guid_t iid_scene;
extern const plexo::guid_t iid_scene_cache;
extern const plexo::guid_t iid_sensor_rgb;             // i_sensor<spec<rgb_spectrum_spec<float>>>
extern const plexo::guid_t iid_sensor_rgb_simd;        // i_sensor<spec<rgb_spectrum_spec<scal_simd<V>>>>
extern const plexo::guid_t iid_sensor_wavelength;      // i_sensor<spec<wavelength_spectrum_spec<float,4>>>
extern const plexo::guid_t iid_sensor_wavelength_simd; // i_sensor<spec<wavelength_spectrum_spec<scal_simd<V>,4>>>
extern const plexo::guid_t iid_shape;
extern const plexo::guid_t iid_shape_group;
extern const plexo::guid_t iid_surface_emission;
extern const plexo::guid_t iid_surface_normal;
extern const plexo::guid_t iid_surface_numeric;
extern const plexo::guid_t iid_surface_scattering;
extern const plexo::guid_t iid_surface_spectrum;
extern const plexo::guid_t iid_surface_uvw_mapping;
extern const plexo::guid_t iid_transform;
extern const plexo::guid_t iid_uvw_mapping;
extern const plexo::guid_t iid_vertex_displacement;

// i_rtc_scene_t and i_vertex_displacement_t share one id: no class implements both,
// and no caller asks an object of one kind for the other.

} // namespace VORTA_NS
