#pragma once

// The frames of an animation render: where they lie on the camera's timeline, what
// they are called on disk, and what the progress shows.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

namespace app {

struct frame_position_t {
    std::int64_t index = 0; // counted from 0 s on the camera's timeline
    float time = 0.0f;      // seconds: the single-precision running sum of `index` durations
};

// The most frames a render counts to: eleven hours at 25 frames per second. The frame
// loops below stop past it, so stored scene lengths and rates of any size end them
// (a running sum in single precision can also stop growing long before a huge end).
inline constexpr std::int64_t max_animation_frames = 1'000'000;

// The first frame not before `start_time` at `fps` frames per second. Frame n lies at
// the running sum of n durations, so at 25 fps a start at 2 s can give frame 51. A start
// more than max_animation_frames frames in gives a frame past that number.
frame_position_t first_frame(float start_time, float fps);

// How many frames a render from `start_time` to `end_time` takes: frames are taken
// while their time is before the end. 0 when the span holds none; a number above
// max_animation_frames when it holds more (or its start lies beyond them).
std::int64_t frame_count(float start_time, float end_time, float fps);

// Progress of the frame at `time` within the span, in 0 … 100 (a span of no length
// reads 100).
int frame_percentage(float time, float start_time, float end_time);

// The progress text: "<scene> - Frame 0042 -   1.68s - 37%".
std::wstring frame_label(const std::wstring& scene_name, std::int64_t index, float time, int percentage);

// True for the extensions written as one video (".mpg", ".m2v", ".mp4", ".m4v", ".mov"),
// in any letter case.
bool is_video_extension(const std::string& extension);

// The extension of `file`'s name, dot included, lower-cased; empty when it has none.
std::string lower_extension(const boost::filesystem::path& file);

// The image file of frame `index` beside `output`: stem, "-", the number with at least
// four digits, and the extension as typed.
boost::filesystem::path frame_file(const boost::filesystem::path& output, std::int64_t index);

} // namespace app
