/*
 * The label-and-value tables the render and animation dialogs offer, in display order. Quality
 * values are samples-per-pixel targets and frame-rate values are frames per second, each matching
 * the number in its label.
 */
#include "app/core/render/preset_tables.h"

namespace app {

const std::vector<preset_t> animation_frame_rates = {
    {"30 fps (NTSC)", 30.0f},
    {"25 fps (PAL)", 25.0f},
    {"15 fps", 15.0f},
};

// Each step here is four times lower than the matching step of render_qualities, running from 4 to
// 1024 samples per pixel against 16 to 4096.
const std::vector<preset_t> animation_qualities = {
    {"Very Low (4 spp)", 4.0f},
    {"Low (16 spp)", 16.0f},
    {"Medium (64 spp)", 64.0f},
    {"High (256 spp)", 256.0f},
    {"Very High (1024 spp)", 1024.0f},
    {"Custom", -1.0f},
};

// No "Custom" entry: the animation dialog takes its own size from the render settings.
const std::vector<resolution_t> animation_resolutions = {
    {1920, 1080, "1920 x 1080 (FullHD)"},
    {1280, 720, "1280 x 720 (HDTV)"},
    {720, 480, "720 x 480 (1.5:1)"},
};

const std::vector<preset_t> render_qualities = {
    {"Very Low (16 spp)", 16.0f},
    {"Low (64 spp)", 64.0f},
    {"Medium (256 spp)", 256.0f},
    {"High (1024 spp)", 1024.0f},
    {"Very High (4096 spp)", 4096.0f},
    {"Custom", -1.0f},
};

// Landscape sizes come first, then portrait sizes with width and height swapped, then the
// remaining sizes by falling width from 2048 down to 256. Custom sets both width and height to -1.
const std::vector<resolution_t> render_resolutions = {
    {7680, 4320, "7680 x 4320 (8K UHD)"},
    {3840, 2160, "3840 x 2160 (4K UHD)"},
    {1920, 1080, "1920 x 1080 (FullHD)"},
    {1280, 720, "1280 x 720 (HDTV)"},
    {2160, 3840, "2160 x 3840 (4K UHD Portrait)"},
    {1080, 1920, "1080 x 1920 (FullHD Portrait)"},
    {720, 1280, "720 x 1280 (HDTV Portrait)"},
    {2048, 2048, "2048 x 2048 (1:1)"},
    {2048, 1536, "2048 x 1536 (1.33:1)"},
    {2048, 1024, "2048 x 1024 (2:1)"},
    {1024, 1024, "1024 x 1024 (1:1)"},
    {1024, 768, "1024 x 768 (1.33:1)"},
    {1024, 512, "1024 x 512 (2:1)"},
    {800, 600, "800 x 600 (1.33:1)"},
    {512, 512, "512 x 512 (1:1)"},
    {512, 384, "512 x 384 (1.33:1)"},
    {512, 256, "512 x 256 (2:1)"},
    {256, 256, "256 x 256 (1:1)"},
    {-1, -1, "Custom"},
};

} // namespace app
