#pragma once

// Our edge-aware denoiser of path-traced images: an à-trous wavelet filter guided by the
// first-hit albedo and normal. The colour is divided by the albedo (so textures are not
// blurred), filtered over several iterations of a 5×5 B3-spline kernel whose taps spread
// 1, 2, 4, … pixels apart, and multiplied back. Each tap is weighed by how much its
// luminance differs relative to the local noise level, how much its albedo differs and how
// much its normal turns away, so that the filter smooths noise inside regions and stops at
// the edges of objects and materials.
//
// It serves the integrators the way a denoising library would: one call filters colour
// with albedo and normal guides into an output; a prefilter cleans a noisy guide in place.
// Images are float4 per pixel in rows (stride 16 bytes); only r, g, b are read and
// written. A set cancel flag stops the work at the next row or iteration: the output is
// then left untouched and the call returns false.
//
// The work runs over oneTBB workers, four pixels at a time (eight in the AVX build).
// Scratch planes are kept between calls: calls at the size of the last one allocate
// nothing. A denoiser serves one call at a time.
//
// Errors are written to standard output as "OIDN: ", the error's name, " (", the message
// and ") " and a line break.

#include "vorta_ns.h"

#include "simd/float4.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace VORTA_NS {

enum class denoiser_error_t : int {
    none = 0,
    unknown = 1,
    invalid_argument = 2,
    invalid_operation = 3,
    out_of_memory = 4,
    unsupported_cpu = 5,
    cancelled = 6,
};

// The name of an error code as printed ("invalid error code" for codes outside the table).
const char* denoiser_error_name(int code) noexcept;
// The error line for a code; empty for none (0) and cancelled (6).
std::string denoiser_error_line(int code, const std::string& message);

struct denoise_settings_t {
    bool hdr = true;        // colour is linear HDR radiance
    bool clean_aux = false; // the guides are noise-free (prefiltered): trust them more
    int quality = 4;        // 4: fast, 6: high (one more iteration, wider variance window)
    // Optional, one value per pixel in rows: the luminance variance of the pixel's estimate.
    // 0 marks a pixel known to be free of noise (a directly seen background, say), which
    // comes out exactly as it went in; other values cap the noise level the pixel's
    // neighbourhood is smoothed against, so a converged feature is kept as it is. A negative
    // or non-finite value is unknown noise: the image's own local variation decides.
    const float* noise = nullptr;
};

class denoiser_t {
public:
    // colour, albedo and normal in, output out, all width × height. albedo and normal may
    // be null (that guide is then not used). output may be one of the inputs.
    bool denoise(const simd::float4* color, const simd::float4* albedo, const simd::float4* normal,
                 simd::float4* output, int width, int height, const denoise_settings_t& settings,
                 const std::atomic<std::uint64_t>* cancel = nullptr);

    // Filters a noisy guide image in place, edge-aware on its own values.
    bool prefilter(simd::float4* image, int width, int height, const std::atomic<std::uint64_t>* cancel = nullptr);

    // The last error reported (none after a successful call).
    denoiser_error_t last_error() const noexcept { return m_error; }

private:
    bool check(const void* color, const void* output, int width, int height);
    void report(denoiser_error_t code, const std::string& message);
    // Sizes the scratch planes for width × height (zero padding around every row).
    void prepare_planes(int width, int height);
    // The frame of both filters: checks the arguments, sizes the scratch and returns what
    // work(planes) returns; an empty image is done at once, an allocation failure is the
    // out-of-memory error.
    template <class Work>
    bool run(const void* input, const void* output, int width, int height, const Work& work);

    denoiser_error_t m_error = denoiser_error_t::none;
    std::unique_ptr<float[]> m_planes;
    std::size_t m_plane_capacity = 0; // floats
    int m_plane_width = 0, m_plane_height = 0;
};

} // namespace VORTA_NS
