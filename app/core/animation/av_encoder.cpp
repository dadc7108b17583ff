/*
 * Encodes RGBA images into an H.264 stream through FFmpeg. open_stream builds the output context,
 * codec context, stream, file, header, two frames and a converter. write_frame copies each image
 * into the RGB frame, converts it to YUV 4:2:0 and feeds the encoder, and write_ready_packets
 * moves whatever packets are ready into the file. The raw FFmpeg pointers are the shared state,
 * and free() releases them from any partial state. Calls go open, then write_frame any number of
 * times, then close.
 */
#include "app/core/animation/av_encoder.h"

#include "app/core/log/ffmpeg_log.h"

#include <boost/gil/image_view.hpp>
#include <boost/gil/typedefs.hpp>
#include <wx/string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace app {

namespace {

constexpr std::int64_t bit_rate = 20'000'000;
constexpr int gop_size = 10;
constexpr int max_b_frames = 1;
// qmin and qmax bound the quantizer the encoder may choose; a range this low favours picture
// quality over file size.
constexpr int qmin = 0;
constexpr int qmax = 4;
// Lanczos filtering with accurate rounding is used for the RGB-to-YUV conversion, which keeps the
// size unchanged.
constexpr int sws_flags = SWS_LANCZOS | SWS_ACCURATE_RND;

AVFrame* alloc_frame(AVPixelFormat format, int width, int height) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        return nullptr;
    }
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // On a buffer failure av_frame_free also sets frame to null, so the caller gets nullptr for
    // either kind of failure.
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
    }
    return frame;
}

} // namespace

av_encoder_t::~av_encoder_t() {
    free();
}

// The picture counter restarts only after a successful open; a failed open leaves next_pts as it
// was.
bool av_encoder_t::open(const std::wstring& path, const scenix::math::vec<int, 2>& resolution, int fps) {
    const bool opened = open_stream(path, resolution, fps);
    if (opened) {
        next_pts = 0;
    }
    return opened;
}

bool av_encoder_t::open_stream(const std::wstring& path, const scenix::math::vec<int, 2>& resolution, int fps) {
    // Anything held from an earlier open is released first, so reopening abandons that file
    // without writing its trailer.
    free();
    route_ffmpeg_log_to_debug_log();
    // FFmpeg takes file names as UTF-8 byte strings, so the wide path is converted through
    // wxString.
    const std::string utf8_path(wxString(path).utf8_str().data());

    codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        return false;
    }
    // With neither a format nor a format name given, FFmpeg guesses the container from the path's
    // extension; an unrecognised extension leaves format_context null.
    avformat_alloc_output_context2(&format_context, nullptr, nullptr, utf8_path.c_str());
    if (!format_context) {
        return false;
    }
    output_format = format_context->oformat;
    codec_context = avcodec_alloc_context3(codec);
    if (!codec_context) {
        return false;
    }

    // Any rate but 15 sends each image once. For example, fps 25 gives picture_rate 25 and time
    // base 1/25, while fps 15 gives picture_rate 30.
    frame_repeat = fps == 15 ? 2 : 1;
    const int picture_rate = fps * static_cast<int>(frame_repeat);
    codec_context->bit_rate = bit_rate;
    codec_context->width = resolution.x();
    codec_context->height = resolution.y();
    codec_context->time_base = AVRational{1, picture_rate};
    codec_context->framerate = AVRational{picture_rate, 1};
    codec_context->gop_size = gop_size;
    codec_context->max_b_frames = max_b_frames;
    codec_context->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_context->profile = FF_PROFILE_H264_HIGH;
    codec_context->qmin = qmin;
    codec_context->qmax = qmax;
    if (codec->id == AV_CODEC_ID_H264) {
        // "preset" is a private option of the H.264 encoder, so it is set on priv_data rather than
        // on the codec context itself.
        av_opt_set(codec_context->priv_data, "preset", "slow", 0);
    }

    // A rate of zero or below, or a size the encoder refuses, fails here.
    if (picture_rate <= 0 || avcodec_open2(codec_context, codec, nullptr) < 0) {
        free();
        return false;
    }
    stream = avformat_new_stream(format_context, codec);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, codec_context) < 0) {
        free();
        return false;
    }
    // This is only a starting value: avformat_write_header may replace the stream's time base with
    // the muxer's own. That is why write_ready_packets rescales every packet.
    stream->time_base = codec_context->time_base;
    if (!(output_format->flags & AVFMT_NOFILE) && avio_open(&format_context->pb, utf8_path.c_str(), AVIO_FLAG_WRITE) < 0) {
        free();
        return false;
    }
    if (avformat_write_header(format_context, nullptr) < 0) {
        free();
        return false;
    }
    // Both frames are sized like the codec context. The RGB frame receives the copied image and
    // the YUV frame receives the converted picture.
    yuv_frame = alloc_frame(codec_context->pix_fmt, codec_context->width, codec_context->height);
    rgb_frame = alloc_frame(AV_PIX_FMT_RGB24, codec_context->width, codec_context->height);
    // An encoder that cannot convert would fail every image later: count it as a failed open.
    sws_context = yuv_frame && rgb_frame
        ? sws_getContext(codec_context->width, codec_context->height, AV_PIX_FMT_RGB24, codec_context->width,
                         codec_context->height, AV_PIX_FMT_YUV420P, sws_flags, nullptr, nullptr, nullptr)
        : nullptr;
    if (!sws_context) {
        free();
        return false;
    }
    return true;
}

// The loop stops normally when the encoder wants more input (EAGAIN) or is fully drained (EOF).
// Any other negative result or a failed write stops it with false. The one packet is unreferenced
// after each write and reused.
bool av_encoder_t::write_ready_packets() {
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        return false;
    }
    bool ok = true;
    for (;;) {
        const int received = avcodec_receive_packet(codec_context, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            break;
        }
        if (received < 0) {
            ok = false;
            break;
        }
        // Every picture lasts one tick of the codec's time base. The H.264 encoder leaves the
        // duration unset, and MP4 and QuickTime files then end their edit list at the last
        // picture's start, which drops that picture on playback.
        if (packet->duration <= 0) {
            packet->duration = 1;
        }
        // Timestamps go from codec ticks to the stream's time base. For example, with 1/25 and a
        // muxer base of 1/12800, pts 3 becomes 1536 and duration 1 becomes 512.
        av_packet_rescale_ts(packet, codec_context->time_base, stream->time_base);
        // The file holds only this one stream, so every packet goes to index 0.
        packet->stream_index = 0;
        const int written = av_interleaved_write_frame(format_context, packet);
        av_packet_unref(packet);
        if (written < 0) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}

bool av_encoder_t::write_frame(const boost::gil::rgba8c_view_t& image) {
    // A closed encoder or a size mismatch fails before anything is sent, so no time stamp is used
    // up.
    if (!is_open() || image.width() != codec_context->width || image.height() != codec_context->height) {
        return false;
    }
    // The encoder may still reference the previous picture's buffer; av_frame_make_writable gives
    // the frame a buffer of its own before sws_scale overwrites it.
    if (av_frame_make_writable(yuv_frame) < 0) {
        return false;
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(&image(0, 0));
    // The view's row size in bytes is used, which may exceed 4 x width for a sub-view. The first
    // three bytes (R, G, B) of each pixel go into the packed RGB24 row, and the fourth byte,
    // alpha, is skipped.
    const std::ptrdiff_t row_stride = image.pixels().row_size();
    for (int y = 0; y < codec_context->height; ++y) {
        const std::uint8_t* source = first + y * row_stride;
        std::uint8_t* target = rgb_frame->data[0] + y * rgb_frame->linesize[0];
        for (int x = 0; x < codec_context->width; ++x) {
            std::memcpy(target + 3 * x, source + 4 * x, 3);
        }
    }
    sws_scale(sws_context, rgb_frame->data, rgb_frame->linesize, 0, rgb_frame->height, yuv_frame->data,
              yuv_frame->linesize);
    // The same converted picture goes out frame_repeat times with consecutive time stamps. For
    // example, at 15 fps the fourth image gets pts 6 and 7 on the 1/30 base.
    for (std::uint64_t i = 0; i < frame_repeat; ++i) {
        yuv_frame->pts = next_pts++;
        if (avcodec_send_frame(codec_context, yuv_frame) < 0 || !write_ready_packets()) {
            return false;
        }
    }
    return true;
}

void av_encoder_t::close() {
    if (!is_open()) {
        return;
    }
    // A null frame puts the encoder into draining mode, so write_ready_packets runs until EOF and
    // writes the pictures held back for B-frames.
    if (avcodec_send_frame(codec_context, nullptr) >= 0) {
        write_ready_packets();
    }
    // The trailer is written even when sending the drain request or draining failed.
    av_write_trailer(format_context);
    free();
}

// True only while a file handle is attached, that is after a successful open and before close or
// free.
bool av_encoder_t::is_open() const {
    return format_context && format_context->pb;
}

// Each release call accepts a null pointer and each pointer is reset. As a result, free works
// after a partial open, twice in a row and from the destructor.
void av_encoder_t::free() {
    sws_freeContext(sws_context);
    sws_context = nullptr;
    av_frame_free(&yuv_frame);
    av_frame_free(&rgb_frame);
    // pb is closed before the format context goes, because avformat_free_context does not close
    // it. Formats flagged AVFMT_NOFILE opened no pb.
    if (output_format && format_context && !(output_format->flags & AVFMT_NOFILE)) {
        avio_closep(&format_context->pb);
    }
    stream = nullptr;
    avcodec_free_context(&codec_context);
    output_format = nullptr;
    avformat_free_context(format_context);
    format_context = nullptr;
    codec = nullptr;
}

} // namespace app
