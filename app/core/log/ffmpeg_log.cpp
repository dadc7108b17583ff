#include "app/core/log/ffmpeg_log.h"

#include "app/core/log/log_streambuf.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>
#include <string>

namespace app {
namespace {

// Lines may arrive in pieces over several calls: each thread collects its own.
void forward_text(const char* text)
{
    thread_local std::string pending;
    for (; *text; ++text) {
        if (*text != '\n') {
            pending += *text;
            continue;
        }
        LogDebugMessage(pending);
        pending.clear();
    }
}

void ffmpeg_log_callback(void* context, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    // FFmpeg's own formatter adds the "[libx264 @ 0x…] " prefix at the start of each line
    // and tracks across calls whether a line is open.
    thread_local int print_prefix = 1;
    char line[1024];
    av_log_format_line2(context, level, format, arguments, line, int(sizeof line), &print_prefix);
    forward_text(line);
}

} // namespace

void route_ffmpeg_log_to_debug_log()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(ffmpeg_log_callback); });
}

} // namespace app
