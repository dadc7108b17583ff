#pragma once

// Writes equally sized 8-bit RGBA images as one H.264 video stream into a file whose
// container FFmpeg picks from the file name (.mp4, .mov, .m4v, .mpg, .m2v, ...).
// open() on an open encoder drops the unfinished file without its trailer; close()
// drains the pictures the encoder held back and writes the trailer. No call logs; the
// boolean results are the only report. No lock: the caller keeps the calls apart.

#include "scenix/vec.h"

#include <boost/gil/typedefs.hpp>

#include <cstdint>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVStream;
struct SwsContext;

namespace app {

class av_encoder_t {
public:
    av_encoder_t() = default;
    ~av_encoder_t();
    av_encoder_t(const av_encoder_t&) = delete;
    av_encoder_t& operator=(const av_encoder_t&) = delete;

    // Opens `path` for `resolution` (width, height) at `fps` images per second; time
    // stamps start at 0. At 15 fps every image is sent twice on a 1/30 time base.
    bool open(const std::wstring& path, const scenix::math::vec<int, 2>& resolution, int fps);

    // Encodes one image exactly as large as the opened resolution; alpha is dropped.
    bool write_frame(const boost::gil::rgba8c_view_t& image);

    // Drains the encoder, writes the trailer and releases everything. Only when open.
    void close();

    bool is_open() const;

    // Releases whatever is held; an open file is left without trailer.
    void free();

    // Presentation time stamp of the next picture, in codec time-base units.
    std::int64_t next_pts_value() const { return next_pts; }

private:
    bool open_stream(const std::wstring& path, const scenix::math::vec<int, 2>& resolution, int fps);
    // Receives every packet the encoder has ready and writes it to the file.
    bool write_ready_packets();

    AVFormatContext* format_context = nullptr;
    const AVOutputFormat* output_format = nullptr;
    AVCodecContext* codec_context = nullptr;
    SwsContext* sws_context = nullptr;
    AVStream* stream = nullptr;
    AVFrame* yuv_frame = nullptr;
    AVFrame* rgb_frame = nullptr;
    const AVCodec* codec = nullptr;
    std::int64_t next_pts = 0;
    std::uint64_t frame_repeat = 1;
};

} // namespace app
