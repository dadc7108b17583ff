/*
 * Frame positions are found by stepping a single-precision running sum of 1/fps, so frame numbers
 * and times agree with the frame taker's own advance. Every loop is capped near
 * max_animation_frames, so huge spans or rates still end.
 */
#include "app/core/animation/animation_frames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace app {

frame_position_t first_frame(float start_time, float fps)
{
    const float duration = 1.0f / fps;
    frame_position_t frame;
    // For example, a start of 0.1 s at 25 fps steps through 0.04, 0.08 and 0.12, giving index 3. A
    // start at or below 0 gives frame 0 at 0 s.
    while (start_time > frame.time && frame.index <= max_animation_frames) {
        frame.time += duration;
        ++frame.index;
    }
    return frame;
}

std::int64_t frame_count(float start_time, float end_time, float fps)
{
    const float duration = 1.0f / fps;
    const frame_position_t first = first_frame(start_time, fps);
    // A start past the cap reports one more than the cap, which callers read as too many frames.
    if (first.index > max_animation_frames) {
        return max_animation_frames + 1;
    }
    float time = first.time;
    std::int64_t count = 0;
    while (time < end_time && count <= max_animation_frames) {
        time += duration;
        ++count;
    }
    return count;
}

int frame_percentage(float time, float start_time, float end_time)
{
    const float span = end_time - start_time;
    // Written as a negated test so a NaN span also reads 100.
    if (!(span > 0.0f)) {
        return 100;
    }
    const float percentage = (time - start_time) / span * 100.0f;
    // Times before the start clamp to 0 and times after the end clamp to 100.
    return int(std::clamp(percentage, 0.0f, 100.0f));
}

std::wstring frame_label(const std::wstring& scene_name, std::int64_t index, float time, int percentage)
{
    std::array<wchar_t, 96> text{};
    std::swprintf(text.data(), text.size(), L"%04lld - %6.2fs - %d%%", static_cast<long long>(index), double(time), percentage);
    return scene_name + L" - Frame " + text.data();
}

bool is_video_extension(const std::string& extension)
{
    static const std::array<std::string, 5> videos = {".mpg", ".m2v", ".mp4", ".m4v", ".mov"};
    std::string lower = extension;
    // The unsigned char parameter keeps tolower defined for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(videos.begin(), videos.end(), lower) != videos.end();
}

std::string lower_extension(const boost::filesystem::path& file)
{
    std::string extension = file.filename().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

boost::filesystem::path frame_file(const boost::filesystem::path& output, std::int64_t index)
{
    std::array<char, 32> number{};
    std::snprintf(number.data(), number.size(), "%04lld", static_cast<long long>(index));
    // For example, "out/clip.PNG" with index 7 gives "out/clip-0007.PNG", and index 12345 keeps
    // all five digits.
    return output.parent_path() / (output.stem().string() + "-" + number.data() + output.extension().string());
}

} // namespace app
