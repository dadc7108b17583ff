/*
 * Opens libtiff files with per-handle callbacks: errors are stored in the handle, warnings are
 * discarded, and single allocations are capped. close releases the TIFF pointer.
 */
#include "imaging/tiff_handle.h"

#include "imaging/image_io_error.h"

#include <cstdarg>
#include <cstdio>

namespace gilext {

namespace {

int keep_error(TIFF*, void* user_data, const char* module, const char* format, va_list args)
{
    // Messages longer than 511 characters are cut off by vsnprintf.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    auto* handle = static_cast<tiff_handle*>(user_data);
    handle->last_error = std::string(module ? module : "") + ": " + text;
    return 1;
}

int drop_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

} // namespace

bool tiff_handle::open(const std::string& path, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, &keep_error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &drop_warning, nullptr);
    // No single libtiff allocation may exceed 16 bytes per pixel of the largest allowed image.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(max_image_pixels) * 16);
    tiff = TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    return tiff != nullptr;
}

void tiff_handle::close()
{
    if (tiff)
        TIFFClose(tiff);
    // Clearing the pointer lets the destructor follow an explicit close without closing twice.
    tiff = nullptr;
}

} // namespace gilext
