#pragma once

// FFmpeg's own messages (the encoder's statistics when a video is closed, its warnings)
// go to the program's log at debug level instead of to standard error: they are details
// for a developer, not for the user who rendered the video.

namespace app {

// Installs the forwarding once per process; later calls do nothing. FFmpeg's level
// filter (av_log_set_level) still decides which messages are produced at all.
void route_ffmpeg_log_to_debug_log();

} // namespace app
